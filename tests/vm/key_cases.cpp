// What a reader of the virtual device sees for each key, in both modes. The
// rows run in order against one daemon, so the mode a row runs in is the one
// the rows before it left; a row that toggles says so in its name.

#include <vector>

#include "daemon_fixture.hpp"
#include "suite.hpp"

namespace vm {
namespace {

struct key_case {
    const char* name;
    std::vector<std::vector<record>> packets; // each sent as one packet
    std::vector<report> want;
};

using packets = std::vector<std::vector<record>>;
using reports = std::vector<report>;

packets press_release(int code)
{
    return {{key(code, 1)}, {key(code, 0)}};
}
reports seen_press_release(int code)
{
    return {{key(code, 1)}, {key(code, 0)}};
}

const std::vector<key_case> key_table = {
    {"pass-through: two letters in one packet are two reports",
     {{key(KEY_A, 1), key(KEY_S, 1)}, {key(KEY_A, 0), key(KEY_S, 0)}},
     {{key(KEY_A, 1)}, {key(KEY_S, 1)}, {key(KEY_A, 0)}, {key(KEY_S, 0)}}},
    {"pass-through: a key repeat keeps its value",
     {{key(KEY_D, 1)}, {key(KEY_D, 2)}, {key(KEY_D, 0)}},
     {{key(KEY_D, 1)}, {key(KEY_D, 2)}, {key(KEY_D, 0)}}},
    {"pass-through: left ctrl", press_release(KEY_LEFTCTRL), seen_press_release(KEY_LEFTCTRL)},
    {"pass-through: right ctrl", press_release(KEY_RIGHTCTRL), seen_press_release(KEY_RIGHTCTRL)},
    {"pass-through: stop key stays itself", press_release(KEY_STOPCD),
     seen_press_release(KEY_STOPCD)},
    {"pass-through: end stays itself", press_release(KEY_END), seen_press_release(KEY_END)},
    {"pass-through: play key stays itself", press_release(KEY_PLAYCD),
     seen_press_release(KEY_PLAYCD)},
    {"pass-through: page up stays itself", press_release(KEY_PAGEUP),
     seen_press_release(KEY_PAGEUP)},
    {"pass-through: page down stays itself", press_release(KEY_PAGEDOWN),
     seen_press_release(KEY_PAGEDOWN)},
    {"pass-through: arrows stay keys",
     {{key(KEY_UP, 1)}, {key(KEY_UP, 0)}, {key(KEY_RIGHT, 1)}, {key(KEY_RIGHT, 0)}},
     {{key(KEY_UP, 1)}, {key(KEY_UP, 0)}, {key(KEY_RIGHT, 1)}, {key(KEY_RIGHT, 0)}}},
    // KEY_OPTION is outside the device's key set: the daemon sends it on and
    // the kernel drops it, so a reader sees no record and no empty report.
    {"toggle key on: a reader sees nothing of code 357", press_release(KEY_OPTION), {}},
    {"mouse mode: stop key is the left button, repeat included",
     {{key(KEY_STOPCD, 1)}, {key(KEY_STOPCD, 2)}, {key(KEY_STOPCD, 0)}},
     {{key(BTN_LEFT, 1)}, {key(BTN_LEFT, 2)}, {key(BTN_LEFT, 0)}}},
    {"mouse mode: end is the right button", press_release(KEY_END), seen_press_release(BTN_RIGHT)},
    {"mouse mode: play key is the middle button", press_release(KEY_PLAYCD),
     seen_press_release(BTN_MIDDLE)},
    {"mouse mode: page up is F1", press_release(KEY_PAGEUP), seen_press_release(KEY_F1)},
    {"mouse mode: page down is F5", press_release(KEY_PAGEDOWN), seen_press_release(KEY_F5)},
    {"mouse mode: a letter stays itself", press_release(KEY_A), seen_press_release(KEY_A)},
    {"mouse mode: home stays itself", press_release(KEY_HOME), seen_press_release(KEY_HOME)},
    {"mouse mode: left ctrl stays itself", press_release(KEY_LEFTCTRL),
     seen_press_release(KEY_LEFTCTRL)},
    // Press and release in one packet: the daemon handles both before it
    // waits again, so no repeat can come between them, and the release's
    // all-zero motion report is dropped by the kernel.
    {"mouse mode: one right press moves 3 right",
     {{key(KEY_RIGHT, 1), key(KEY_RIGHT, 0)}},
     {{rel(REL_X, 3)}}},
    {"mouse mode: one left press moves 3 left",
     {{key(KEY_LEFT, 1), key(KEY_LEFT, 0)}},
     {{rel(REL_X, -3)}}},
    {"mouse mode: one up press moves 3 up", {{key(KEY_UP, 1), key(KEY_UP, 0)}}, {{rel(REL_Y, -3)}}},
    {"mouse mode: one down press moves 3 down",
     {{key(KEY_DOWN, 1), key(KEY_DOWN, 0)}},
     {{rel(REL_Y, 3)}}},
    {"toggle key off while right ctrl is held: no quit",
     {{key(KEY_RIGHTCTRL, 1)}, {key(KEY_OPTION, 1)}, {key(KEY_OPTION, 0)}, {key(KEY_RIGHTCTRL, 0)}},
     seen_press_release(KEY_RIGHTCTRL)},
    {"mouse mode off again: page up is page up", press_release(KEY_PAGEUP),
     seen_press_release(KEY_PAGEUP)},
    {"toggle key on after left ctrl went up: no quit",
     {{key(KEY_LEFTCTRL, 1)}, {key(KEY_LEFTCTRL, 0)}, {key(KEY_OPTION, 1)}, {key(KEY_OPTION, 0)}},
     seen_press_release(KEY_LEFTCTRL)},
    {"mouse mode again: stop key is the left button", press_release(KEY_STOPCD),
     seen_press_release(BTN_LEFT)},
};

} // namespace

void key_cases(suite_context& suite)
{
    std::unique_ptr<daemon_fixture> daemon;
    try {
        daemon = std::make_unique<daemon_fixture>(suite.keyboard, suite.daemon,
                                                  std::vector<std::string>{});
    } catch (const failure& fault) {
        suite.run("key table: daemon start", [&]() -> std::string { throw fault; });
        return;
    }
    for (const auto& row : key_table)
        suite.run(row.name, [&] {
            expect_reports(daemon->round_trip(row.packets), row.want);
            return std::string();
        });
    suite.run("key table: the daemon is still running and quits", [&] {
        daemon->quit();
        return std::string();
    });
}

} // namespace vm
