// The PC keyboard's recipe (pc_recipe.hpp) driven end to end as its user
// would: typing, the Menu key into mouse mode and out, the arrows, Space
// and right Alt as buttons, the wheel from Page Up and Page Down, a held
// Page Down, and the quit chord. Every step is logged with what a reader of
// the device saw, so the run can be quoted.

#include <cstdio>

#include "cases/pc_recipe.hpp"
#include "cases/recipe_steps.hpp"
#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/held_key.hpp"

namespace vm {
namespace {

constexpr std::int64_t default_interval_us = 50000;
constexpr std::int64_t hold_window_us = 1000000;

const std::uint16_t toggle = pc_recipe_toggle;

// In order, from normal mode; a step that switches the mode says so.
const std::vector<recipe_step> steps_before_hold = {
    {"normal mode: a, Space and Page Up stay themselves",
     {{key(KEY_A, 1)},
      {key(KEY_A, 0)},
      {key(KEY_SPACE, 1)},
      {key(KEY_SPACE, 0)},
      {key(KEY_PAGEUP, 1)},
      {key(KEY_PAGEUP, 0)}},
     {{key(KEY_A, 1)},
      {key(KEY_A, 0)},
      {key(KEY_SPACE, 1)},
      {key(KEY_SPACE, 0)},
      {key(KEY_PAGEUP, 1)},
      {key(KEY_PAGEUP, 0)}}},
    {"Menu (KEY_COMPOSE) switches mouse mode on, unseen", press_release(toggle), {}},
    // Press and release in one packet: the daemon handles both before it
    // waits again, so no repeat comes between them.
    {"mouse mode: right arrow moves right",
     {{key(KEY_RIGHT, 1), key(KEY_RIGHT, 0)}},
     {{rel(REL_X, 3)}}},
    {"mouse mode: down arrow moves down",
     {{key(KEY_DOWN, 1), key(KEY_DOWN, 0)}},
     {{rel(REL_Y, 3)}}},
    {"mouse mode: Space clicks the left button", press_release(KEY_SPACE),
     seen_press_release(BTN_LEFT)},
    {"mouse mode: right Alt clicks the right button", press_release(KEY_RIGHTALT),
     seen_press_release(BTN_RIGHT)},
    {"mouse mode: Page Up scrolls one notch up",
     {{key(KEY_PAGEUP, 1), key(KEY_PAGEUP, 0)}},
     {notch(1)}},
    {"mouse mode: Page Down scrolls one notch down",
     {{key(KEY_PAGEDOWN, 1), key(KEY_PAGEDOWN, 0)}},
     {notch(-1)}},
    {"mouse mode: a kernel autorepeat of Page Down is one more notch",
     {{key(KEY_PAGEDOWN, 1)}, {key(KEY_PAGEDOWN, 2)}, {key(KEY_PAGEDOWN, 0)}},
     {notch(-1), notch(-1)}},
    {"mouse mode: a stays a", press_release(KEY_A), seen_press_release(KEY_A)},
};

const std::vector<recipe_step> steps_after_hold = {
    {"Menu switches mouse mode off, unseen", press_release(toggle), {}},
    {"normal mode: Space and a stay themselves",
     {{key(KEY_SPACE, 1)}, {key(KEY_SPACE, 0)}, {key(KEY_A, 1)}, {key(KEY_A, 0)}},
     {{key(KEY_SPACE, 1)}, {key(KEY_SPACE, 0)}, {key(KEY_A, 1)}, {key(KEY_A, 0)}}},
};

// Page Down held in mouse mode: a notch on the press, then one a quiet
// interval, and none after the release.
std::string held_page_down(daemon_fixture& daemon, source_keyboard& keyboard)
{
    const auto got =
        hold_key(daemon, keyboard, KEY_PAGEDOWN, any_count, hold_window_us, default_interval_us);
    expect_release_stops(daemon, keyboard, KEY_PAGEDOWN, default_interval_us);
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i].records != notch(-1))
            throw failure("held Page Down, report " + std::to_string(i + 1) + ": want " +
                          describe(notch(-1)) + "; got " + describe(got[i].records));
    std::string measured;
    try {
        measured = expect_repeat_rate(got, hold_window_us, default_interval_us);
    } catch (const failure& fault) {
        throw failure(std::string("held Page Down: ") + fault.what());
    }
    log_step("mouse mode: Page Down held, then released",
             std::to_string(got.size()) + " reports, each " + describe(notch(-1)) + "; " +
                 measured + ", nothing after the release");
    return measured;
}

std::string pc_recipe(suite_context& suite)
{
    log_step("command line", command_line(pc_recipe_args));
    daemon_fixture daemon(suite.keyboard, suite.daemon, pc_recipe_args);
    daemon.set_toggle(pc_recipe_toggle);
    run_steps(daemon, steps_before_hold);
    const std::string held = held_page_down(daemon, suite.keyboard);
    run_steps(daemon, steps_after_hold);

    const auto before_gone = untimed(daemon.quit());
    log_step("left Ctrl + Menu quits", describe(before_gone) + ", then the device went");
    expect_reports(before_gone, {{key(KEY_LEFTCTRL, 1)}});
    expect_nothing_left(suite.keyboard);
    return "every step as logged; held Page Down: " + held +
           "; the quit chord ended it with status 0 and removed the device";
}

const std::uint16_t hold = pc_recipe_hold_key;

// The hold variant, from normal mode. A key pressed in the hold and released
// after it goes in one packet with the hold's release, so no repeat of the
// daemon's comes between.
const std::vector<recipe_step> hold_steps = {
    {"Caps Lock held: mouse mode, Caps Lock unseen; Space clicks, the right arrow moves",
     {{key(hold, 1)},
      {key(KEY_SPACE, 1)},
      {key(KEY_SPACE, 0)},
      {key(KEY_RIGHT, 1), key(KEY_RIGHT, 0)},
      {key(hold, 0)}},
     {{key(BTN_LEFT, 1)}, {key(BTN_LEFT, 0)}, {rel(REL_X, 3)}}},
    {"Caps Lock up: normal mode, Space and the right arrow are themselves",
     {{key(KEY_SPACE, 1)}, {key(KEY_SPACE, 0)}, {key(KEY_RIGHT, 1)}, {key(KEY_RIGHT, 0)}},
     {{key(KEY_SPACE, 1)}, {key(KEY_SPACE, 0)}, {key(KEY_RIGHT, 1)}, {key(KEY_RIGHT, 0)}}},
    {"Space pressed in the hold, released after it: the left button's release",
     {{key(hold, 1)}, {key(KEY_SPACE, 1)}, {key(hold, 0), key(KEY_SPACE, 0)}},
     {{key(BTN_LEFT, 1)}, {key(BTN_LEFT, 0)}}},
    {"the right arrow pressed in the hold, released after it: the pointer stops",
     {{key(hold, 1)}, {key(KEY_RIGHT, 1), key(hold, 0), key(KEY_RIGHT, 0)}},
     {{rel(REL_X, 3)}}},
};

const std::vector<recipe_step> hold_steps_after_watch = {
    {"right Shift held in the hold: the arrows step 1 unit",
     {{key(hold, 1)},
      {key(KEY_RIGHTSHIFT, 1), key(KEY_RIGHT, 1), key(KEY_RIGHT, 0), key(KEY_UP, 1), key(KEY_UP, 0),
       key(KEY_RIGHTSHIFT, 0)},
      {key(hold, 0)}},
     {{rel(REL_X, 1)}, {rel(REL_Y, -1)}}},
    {"the toggle beside the hold: Menu on, a hold and its release leave mouse mode on",
     {{key(toggle, 1)},
      {key(toggle, 0)},
      {key(hold, 1)},
      {key(hold, 0)},
      {key(KEY_SPACE, 1)},
      {key(KEY_SPACE, 0)},
      {key(toggle, 1)},
      {key(toggle, 0)}},
     {{key(BTN_LEFT, 1)}, {key(BTN_LEFT, 0)}}},
    {"after Menu off: Space is itself",
     {{key(KEY_SPACE, 1)}, {key(KEY_SPACE, 0)}},
     {{key(KEY_SPACE, 1)}, {key(KEY_SPACE, 0)}}},
};

std::string pc_recipe_hold(suite_context& suite)
{
    const auto args = pc_recipe_hold_args();
    log_step("command line", command_line(args));
    daemon_fixture daemon(suite.keyboard, suite.daemon, args);
    daemon.set_toggle(pc_recipe_toggle);
    run_steps(daemon, hold_steps);
    // A direction the arrow's release left held would move the pointer at
    // the first quiet interval of mouse mode.
    suite.keyboard.send({key(hold, 1)});
    reports moved;
    const deadline end = after(microseconds(10 * default_interval_us));
    while (auto next = daemon.reader().next(end))
        moved.push_back(next->records);
    const auto after_watch = daemon.round_trip({{key(hold, 0)}});
    log_step("Caps Lock held again for 10 intervals", describe(moved) + describe(after_watch));
    if (!moved.empty() || !after_watch.empty())
        throw failure("the pointer moved on its own: " + describe(moved) + describe(after_watch));
    run_steps(daemon, hold_steps_after_watch);
    const auto before_gone = untimed(daemon.quit());
    log_step("left Ctrl + Menu quits", describe(before_gone) + ", then the device went");
    expect_reports(before_gone, {{key(KEY_LEFTCTRL, 1)}});
    expect_nothing_left(suite.keyboard);
    return "every step as logged; the quit chord ended it with status 0 and removed the device";
}

} // namespace

void pc_recipe_cases(suite_context& suite)
{
    suite.run("PC recipe: toggle unseen, arrows move, Space clicks, Page Up/Down scroll, quit",
              [&] { return pc_recipe(suite); });
    suite.run("PC recipe, hold variant: mouse mode while Caps Lock is held, keys released after "
              "it follow their press, right Shift slow, the toggle beside it",
              [&] { return pc_recipe_hold(suite); });
}

} // namespace vm
