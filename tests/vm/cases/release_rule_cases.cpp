// A key's release follows its press, on the real kernel: whatever the press
// became (a button, a key: target, a direction, a wheel, or the key itself),
// its release becomes too, in whichever mode it comes. Otherwise a button
// stays down on the device (EVIOCGKEY shows it, as it shows a desktop), or
// a direction stays held and the pointer moves on its own once mouse mode
// is back. Each row starts a daemon in normal mode.

#include "cases/pc_recipe.hpp"
#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"

namespace vm {
namespace {

constexpr std::int64_t default_interval_us = 50000;

// After the row's keys, mouse mode is switched on again and watched: a
// direction still held would move the pointer or the wheel within an
// interval.
enum class watch_after { no, mouse_mode_on };

struct release_case {
    const char* name;
    std::vector<std::string> args;
    std::uint16_t toggle;
    packets sent;
    std::vector<report> want;
    watch_after watch = watch_after::no;
};

const std::uint16_t compose = pc_recipe_toggle;

const std::vector<release_case> release_table = {
    {"release rule: Stop pressed in mouse mode, released after the switch off, lets go of the "
     "left button",
     {},
     KEY_OPTION,
     press_release(KEY_OPTION) + down(KEY_STOPCD) + press_release(KEY_OPTION) + up(KEY_STOPCD),
     {{key(BTN_LEFT, 1)}, {key(BTN_LEFT, 0)}}},
    {"release rule: Space bound to the left button, released after the Menu key's switch off",
     pc_recipe_args,
     compose,
     press_release(compose) + down(KEY_SPACE) + press_release(compose) + up(KEY_SPACE),
     {{key(BTN_LEFT, 1)}, {key(BTN_LEFT, 0)}}},
    {"release rule: a key:BTN_SIDE target pressed in mouse mode, released in normal mode",
     {"--bind", "KEY_F=key:BTN_SIDE"},
     KEY_OPTION,
     press_release(KEY_OPTION) + down(KEY_F) + press_release(KEY_OPTION) + up(KEY_F),
     {{key(BTN_SIDE, 1)}, {key(BTN_SIDE, 0)}}},
    {"release rule: Space pressed in normal mode stays Space when released in mouse mode",
     pc_recipe_args,
     compose,
     down(KEY_SPACE) + press_release(compose) + up(KEY_SPACE),
     {{key(KEY_SPACE, 1)}, {key(KEY_SPACE, 0)}}},
    // The arrow's press moves 3 right; its release, a motion report of
    // zeros, is dropped by the kernel.
    {"release rule: an arrow released while mouse mode is off, then mouse mode on: no motion",
     {},
     KEY_OPTION,
     press_release(KEY_OPTION) + down(KEY_RIGHT) + press_release(KEY_OPTION) + up(KEY_RIGHT),
     {{rel(REL_X, 3)}},
     watch_after::mouse_mode_on},
    {"release rule: Page Down bound to scroll, released while mouse mode is off: no notch after",
     pc_recipe_args,
     compose,
     press_release(compose) + down(KEY_PAGEDOWN) + press_release(compose) + up(KEY_PAGEDOWN),
     {{rel(REL_WHEEL, -1), rel(REL_WHEEL_HI_RES, -120)}},
     watch_after::mouse_mode_on},
};

std::string check_release(suite_context& suite, const release_case& row)
{
    daemon_fixture daemon(suite.keyboard, suite.daemon, row.args);
    daemon.set_toggle(row.toggle);
    // Sent at once: the daemon reads them in a batch or two, with no quiet
    // interval between them for a repeat.
    const auto got = daemon.round_trip(row.sent);
    expect_reports(got, row.want);
    if (const auto held = keys_down(daemon); !held.empty())
        throw failure("down on the device after every key went up: " + key_names(held));
    std::string watched;
    if (row.watch == watch_after::mouse_mode_on) {
        daemon.toggle_mouse_mode();
        std::vector<report> moved;
        const deadline end = after(microseconds(10 * default_interval_us));
        while (auto next = daemon.reader().next(end))
            moved.push_back(next->records);
        if (!moved.empty())
            throw failure("with mouse mode on again and no key down the device reported " +
                          describe(moved));
        expect_reports(daemon.round_trip({}), {});
        watched = ", then mouse mode on and nothing for 10 intervals";
    }
    daemon.quit();
    return describe(got) + ", nothing down (EVIOCGKEY)" + watched;
}

} // namespace

void release_rule_cases(suite_context& suite)
{
    for (const auto& row : release_table)
        suite.run(row.name, [&] { return check_release(suite, row); });
}

} // namespace vm
