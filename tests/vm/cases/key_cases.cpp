// What a reader of the virtual device sees for each key, in both modes. The
// rows run in order against one daemon; each names the mode it needs, and
// the runner switches the daemon into it first when the rows before it left
// the other one. A row that toggles says so, and the row after it relies on
// that toggle: in a whole run, the mode it needs is the one the toggle left,
// so it shows that the toggle switched the mode.

#include <memory>
#include <vector>

#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"

namespace vm {
namespace {

enum class mode { normal, mouse };

enum class toggle { no, yes };

struct key_case {
    const char* name;
    mode needs;
    packets sent; // each sent as one packet
    std::vector<report> want;
    toggle toggles = toggle::no; // the packets switch the mode once
};

const std::vector<key_case> key_table = {
    {"pass-through: two letters in one packet are two reports",
     mode::normal,
     {{key(KEY_A, 1), key(KEY_S, 1)}, {key(KEY_A, 0), key(KEY_S, 0)}},
     {{key(KEY_A, 1)}, {key(KEY_S, 1)}, {key(KEY_A, 0)}, {key(KEY_S, 0)}}},
    {"pass-through: a key repeat keeps its value",
     mode::normal,
     {{key(KEY_D, 1)}, {key(KEY_D, 2)}, {key(KEY_D, 0)}},
     {{key(KEY_D, 1)}, {key(KEY_D, 2)}, {key(KEY_D, 0)}}},
    {"pass-through: left ctrl", mode::normal, press_release(KEY_LEFTCTRL),
     seen_press_release(KEY_LEFTCTRL)},
    {"pass-through: right ctrl", mode::normal, press_release(KEY_RIGHTCTRL),
     seen_press_release(KEY_RIGHTCTRL)},
    {"pass-through: stop key stays itself", mode::normal, press_release(KEY_STOPCD),
     seen_press_release(KEY_STOPCD)},
    {"pass-through: end stays itself", mode::normal, press_release(KEY_END),
     seen_press_release(KEY_END)},
    {"pass-through: play key stays itself", mode::normal, press_release(KEY_PLAYCD),
     seen_press_release(KEY_PLAYCD)},
    {"pass-through: page up stays itself", mode::normal, press_release(KEY_PAGEUP),
     seen_press_release(KEY_PAGEUP)},
    {"pass-through: page down stays itself", mode::normal, press_release(KEY_PAGEDOWN),
     seen_press_release(KEY_PAGEDOWN)},
    {"pass-through: arrows stay keys",
     mode::normal,
     {{key(KEY_UP, 1)}, {key(KEY_UP, 0)}, {key(KEY_RIGHT, 1)}, {key(KEY_RIGHT, 0)}},
     {{key(KEY_UP, 1)}, {key(KEY_UP, 0)}, {key(KEY_RIGHT, 1)}, {key(KEY_RIGHT, 0)}}},
    // KEY_OPTION is outside the device's key set: the daemon sends it on and
    // the kernel drops it, so a reader sees no record and no empty report.
    {"toggle key on: a reader sees nothing of code 357",
     mode::normal,
     press_release(KEY_OPTION),
     {},
     toggle::yes},
    {"mouse mode: stop key is the left button, repeat included",
     mode::mouse,
     {{key(KEY_STOPCD, 1)}, {key(KEY_STOPCD, 2)}, {key(KEY_STOPCD, 0)}},
     {{key(BTN_LEFT, 1)}, {key(BTN_LEFT, 2)}, {key(BTN_LEFT, 0)}}},
    {"mouse mode: end is the right button", mode::mouse, press_release(KEY_END),
     seen_press_release(BTN_RIGHT)},
    {"mouse mode: play key is the middle button", mode::mouse, press_release(KEY_PLAYCD),
     seen_press_release(BTN_MIDDLE)},
    {"mouse mode: page up is F1", mode::mouse, press_release(KEY_PAGEUP),
     seen_press_release(KEY_F1)},
    {"mouse mode: page down is F5", mode::mouse, press_release(KEY_PAGEDOWN),
     seen_press_release(KEY_F5)},
    {"mouse mode: a letter stays itself", mode::mouse, press_release(KEY_A),
     seen_press_release(KEY_A)},
    {"mouse mode: home stays itself", mode::mouse, press_release(KEY_HOME),
     seen_press_release(KEY_HOME)},
    {"mouse mode: left ctrl stays itself", mode::mouse, press_release(KEY_LEFTCTRL),
     seen_press_release(KEY_LEFTCTRL)},
    // Press and release in one packet: the daemon handles both before it
    // waits again, so no repeat can come between them, and the release's
    // all-zero motion report is dropped by the kernel.
    {"mouse mode: one right press moves 3 right",
     mode::mouse,
     {{key(KEY_RIGHT, 1), key(KEY_RIGHT, 0)}},
     {{rel(REL_X, 3)}}},
    {"mouse mode: one left press moves 3 left",
     mode::mouse,
     {{key(KEY_LEFT, 1), key(KEY_LEFT, 0)}},
     {{rel(REL_X, -3)}}},
    {"mouse mode: one up press moves 3 up",
     mode::mouse,
     {{key(KEY_UP, 1), key(KEY_UP, 0)}},
     {{rel(REL_Y, -3)}}},
    {"mouse mode: one down press moves 3 down",
     mode::mouse,
     {{key(KEY_DOWN, 1), key(KEY_DOWN, 0)}},
     {{rel(REL_Y, 3)}}},
    {"toggle key off while right ctrl is held: no quit",
     mode::mouse,
     {{key(KEY_RIGHTCTRL, 1)}, {key(KEY_OPTION, 1)}, {key(KEY_OPTION, 0)}, {key(KEY_RIGHTCTRL, 0)}},
     seen_press_release(KEY_RIGHTCTRL),
     toggle::yes},
    {"mouse mode off again: page up is page up", mode::normal, press_release(KEY_PAGEUP),
     seen_press_release(KEY_PAGEUP)},
    {"toggle key on after left ctrl went up: no quit",
     mode::normal,
     {{key(KEY_LEFTCTRL, 1)}, {key(KEY_LEFTCTRL, 0)}, {key(KEY_OPTION, 1)}, {key(KEY_OPTION, 0)}},
     seen_press_release(KEY_LEFTCTRL),
     toggle::yes},
    {"mouse mode again: stop key is the left button", mode::mouse, press_release(KEY_STOPCD),
     seen_press_release(BTN_LEFT)},
};

} // namespace

// The rows share one daemon, started for the first row that runs. A row
// that fails leaves the daemon in a state nobody knows, so the next row gets
// a new one; a daemon that does not start fails its row and ends the table,
// whose other rows would only say the same.
void key_cases(suite_context& suite)
{
    std::unique_ptr<daemon_fixture> daemon;
    mode now = mode::normal;
    bool start_failed = false;
    const auto start = [&] {
        daemon.reset();
        now = mode::normal;
        try {
            daemon = std::make_unique<daemon_fixture>(suite.keyboard, suite.daemon,
                                                      std::vector<std::string>{});
        } catch (const failure& fault) {
            start_failed = true;
            throw failure(std::string("daemon start: ") + fault.what());
        }
    };
    for (const auto& row : key_table) {
        const bool passed = suite.run(row.name, [&] {
            if (!daemon)
                start();
            if (now != row.needs) {
                daemon->toggle_mouse_mode();
                now = row.needs;
            }
            expect_reports(daemon->round_trip(row.sent), row.want);
            if (row.toggles == toggle::yes)
                now = now == mode::normal ? mode::mouse : mode::normal;
            return std::string();
        });
        if (start_failed)
            return;
        if (!passed)
            daemon.reset();
    }
    suite.run("key table: the daemon is still running and quits", [&] {
        if (!daemon)
            start();
        daemon->quit();
        daemon.reset();
        return std::string();
    });
}

} // namespace vm
