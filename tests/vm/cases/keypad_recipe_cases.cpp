// The numeric keypad's recipe of the man page driven end to end on a
// keypad whose keys the kernel repeats as a real keyboard's driver does:
// typing, Num Lock into mouse mode and out, the four directions and the
// diagonals, the buttons, a drag with motion, a double click, slow steps,
// the wheel, the end of mouse mode letting go of a drag, and the quit chord
// with left Ctrl held long enough for the kernel to repeat it. Every step
// is logged with what a reader of the device saw, so the run can be quoted.

#include <algorithm>

#include "cases/recipe_steps.hpp"
#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/held_key.hpp"

namespace vm {
namespace {

const std::string keypad_node = "/dev/input/tavrex-keypad";

// As the man page writes it, but for the keyboard's path.
const std::vector<std::string> keypad_recipe_args = {"--toggle", "numlock",
                                                     "--bind",   "kp8=up",
                                                     "--bind",   "kp2=down",
                                                     "--bind",   "kp4=left",
                                                     "--bind",   "kp6=right",
                                                     "--bind",   "kp7=up-left",
                                                     "--bind",   "kp9=up-right",
                                                     "--bind",   "kp1=down-left",
                                                     "--bind",   "kp3=down-right",
                                                     "--bind",   "kp5=left-button",
                                                     "--bind",   "kpminus=right-button",
                                                     "--bind",   "kpasterisk=middle-button",
                                                     "--bind",   "kp0=drag",
                                                     "--bind",   "kpplus=double-click",
                                                     "--bind",   "kpdot=slow",
                                                     "--bind",   "kpslash=scroll-up",
                                                     "--bind",   "kpenter=scroll-down"};

const std::uint16_t toggle = KEY_NUMLOCK;

const std::vector<recipe_step> steps_to_drag = {
    {"normal mode: 8 and 0 stay themselves",
     {tap(KEY_KP8), tap(KEY_KP0)},
     {{key(KEY_KP8, 1)}, {key(KEY_KP8, 0)}, {key(KEY_KP0, 1)}, {key(KEY_KP0, 0)}}},
    {"Num Lock switches mouse mode on, unseen", {tap(toggle)}, {}},
    {"8, 2, 4 and 6 move up, down, left and right",
     {tap(KEY_KP8), tap(KEY_KP2), tap(KEY_KP4), tap(KEY_KP6)},
     {{rel(REL_Y, -3)}, {rel(REL_Y, 3)}, {rel(REL_X, -3)}, {rel(REL_X, 3)}}},
    {"7, 9, 1 and 3 move on both axes in one report",
     {tap(KEY_KP7), tap(KEY_KP9), tap(KEY_KP1), tap(KEY_KP3)},
     {{rel(REL_Y, -3), rel(REL_X, -3)},
      {rel(REL_Y, -3), rel(REL_X, 3)},
      {rel(REL_Y, 3), rel(REL_X, -3)},
      {rel(REL_Y, 3), rel(REL_X, 3)}}},
    {"5 clicks the left button, - the right, * the middle",
     {tap(KEY_KP5), tap(KEY_KPMINUS), tap(KEY_KPASTERISK)},
     {{key(BTN_LEFT, 1)},
      {key(BTN_LEFT, 0)},
      {key(BTN_RIGHT, 1)},
      {key(BTN_RIGHT, 0)},
      {key(BTN_MIDDLE, 1)},
      {key(BTN_MIDDLE, 0)}}},
    {"0 drags: the left button stays down through its release while 6 and 3 move",
     {tap(KEY_KP0), tap(KEY_KP6), tap(KEY_KP3)},
     {{key(BTN_LEFT, 1)}, {rel(REL_X, 3)}, {rel(REL_Y, 3), rel(REL_X, 3)}}},
};

const std::vector<recipe_step> steps_after_drag = {
    {"0 again lets go", {tap(KEY_KP0)}, {{key(BTN_LEFT, 0)}}},
    {"+ double-clicks: four reports",
     {tap(KEY_KPPLUS)},
     {{key(BTN_LEFT, 1)}, {key(BTN_LEFT, 0)}, {key(BTN_LEFT, 1)}, {key(BTN_LEFT, 0)}}},
    {". held: 6 and 9 step 1 unit",
     {std::vector<record>{key(KEY_KPDOT, 1)} + tap(KEY_KP6) + tap(KEY_KP9) +
      std::vector<record>{key(KEY_KPDOT, 0)}},
     {{rel(REL_X, 1)}, {rel(REL_Y, -1), rel(REL_X, 1)}}},
    {"/ and Enter turn the wheel up and down",
     {tap(KEY_KPSLASH), tap(KEY_KPENTER)},
     {notch(1), notch(-1)}},
    {"0 drags, Num Lock off lets go of the button",
     {tap(KEY_KP0), tap(toggle)},
     {{key(BTN_LEFT, 1)}, {key(BTN_LEFT, 0)}}},
    {"normal mode: 8 is itself", {tap(KEY_KP8)}, {{key(KEY_KP8, 1)}, {key(KEY_KP8, 0)}}},
    {"Num Lock switches mouse mode on again, unseen", {tap(toggle)}, {}},
};

// The left button held by the drag, as a desktop reads the device.
std::string drag_holds_the_button(daemon_fixture& daemon)
{
    const auto down = keys_down(daemon);
    log_step("keys down on the device during the drag", key_names(down));
    if (down != std::vector<int>{BTN_LEFT})
        throw failure("during the drag the device has down: " + key_names(down));
    return key_names(down);
}

// Left Ctrl pressed and held for 400 ms, past the kernel's repeat delay;
// what the reader saw of it, and how many autorepeats the daemon passed on.
std::string hold_left_ctrl(daemon_fixture& daemon, source_keyboard& keypad)
{
    constexpr std::int64_t held_us = 400000;
    keypad.send({key(KEY_LEFTCTRL, 1)});
    const auto first = daemon.reader().next(after(reply_limit));
    if (!first || first->records != report{key(KEY_LEFTCTRL, 1)})
        throw failure("the press of left Ctrl gave " +
                      (first ? describe(first->records) : std::string("nothing")));
    std::vector<report> repeats;
    const deadline end = deadline(microseconds(first->time_us + held_us));
    while (auto next = daemon.reader().next(end))
        repeats.push_back(next->records);
    const std::size_t count = repeats.size();
    if (count == 0 || std::any_of(repeats.begin(), repeats.end(), [](const report& r) {
            return r != report{key(KEY_LEFTCTRL, 2)};
        }))
        throw failure("left Ctrl held 400 ms gave " + describe(repeats) +
                      ", not its kernel autorepeats");
    const std::string seen = describe(first->records) + ", then " + std::to_string(count) + " x " +
                             describe(repeats.front());
    log_step("left Ctrl held 400 ms, the kernel repeating it", seen);
    return std::to_string(count) + " autorepeats of left Ctrl";
}

std::string keypad_recipe(suite_context& suite)
{
    keyboard_beside beside(suite.keyboard, keypad_keyboard, keypad_node);
    source_keyboard& keypad = beside.keyboard();
    std::vector<std::string> args = {"--keyboard", keypad_node};
    args.insert(args.end(), keypad_recipe_args.begin(), keypad_recipe_args.end());
    log_step("command line", command_line(args));
    daemon_fixture daemon(keypad, suite.daemon, args, readiness::answering, nullptr, keypad_node);
    daemon.set_toggle(toggle);
    run_steps(daemon, steps_to_drag);
    drag_holds_the_button(daemon);
    run_steps(daemon, steps_after_drag);

    const std::string repeats = hold_left_ctrl(daemon, keypad);
    const auto before_gone = untimed(daemon.quit({key(toggle, 1)}));
    log_step("Num Lock with left Ctrl still down quits",
             describe(before_gone) + ", then the device went, status 0");
    for (const auto& r : before_gone)
        if (r != report{key(KEY_LEFTCTRL, 2)})
            throw failure("before the device went: " + describe(before_gone));
    expect_nothing_left(keypad);
    return "every step as logged; " + repeats +
           " before Num Lock, which quit with status 0 and removed the device";
}

} // namespace

void keypad_recipe_cases(suite_context& suite)
{
    suite.run("keypad recipe: diagonals, buttons, a drag with motion, a double click, slow, the "
              "wheel, and the quit chord with left Ctrl held 400 ms while the kernel repeats it",
              [&] { return keypad_recipe(suite); });
}

} // namespace vm
