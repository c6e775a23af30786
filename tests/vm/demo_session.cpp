// The demo inside the VM: a short scripted session on the source keyboard,
// and a readable log of what the daemon's virtual device reported, with the
// pointer position summed from the motion reports.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "harness/daemon_fixture.hpp"
#include "subcommands.hpp"

namespace vm {
namespace {

constexpr const char* word = "hello";

// Letters by keyboard row, the way the key codes run.
std::uint16_t letter_key(char letter)
{
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const std::uint16_t first[] = {KEY_Q, KEY_A, KEY_Z};
    for (int row = 0; row < 3; ++row)
        if (const char* at = std::strchr(rows[row], letter))
            return static_cast<std::uint16_t>(first[row] + (at - rows[row]));
    throw failure(std::string("no key for '") + letter + "'");
}

class session_log {
public:
    explicit session_log(std::int64_t start_us) : start_us_(start_us) {}

    void step(const std::string& what) { std::printf("> %s\n", what.c_str()); }

    void note(const std::string& what) { std::printf("                %s\n", what.c_str()); }

    void show(const std::vector<timed_report>& reports)
    {
        if (reports.empty())
            note("(the device reported nothing)");
        for (const auto& r : reports)
            show(r);
    }

    void show(const timed_report& r)
    {
        const std::int64_t at = r.time_us - start_us_;
        std::string line;
        int dx = 0;
        int dy = 0;
        for (const auto& rec : r.records) {
            if (rec.type == EV_KEY) {
                const char* action = rec.value == 1 ? "down" : rec.value == 0 ? "up" : "repeat";
                const bool button = rec.code >= BTN_LEFT && rec.code <= BTN_MIDDLE;
                line += (button ? "button " : "key ") + key_name(rec.code) + " " + action;
            } else if (rec.type == EV_REL) {
                (rec.code == REL_X ? dx : dy) = rec.value;
            }
        }
        if (dx != 0 || dy != 0) {
            x_ += dx;
            y_ += dy;
            ++moves_;
            char motion[96];
            std::snprintf(motion, sizeof motion, "move %+3d %+3d   pointer at (%d, %d)", dx, dy, x_,
                          y_);
            line += motion;
        }
        std::printf("  %3lld.%03lld s    %s\n", static_cast<long long>(at / 1000000),
                    static_cast<long long>(at % 1000000 / 1000), line.c_str());
    }

    std::string pointer() const
    {
        return "(" + std::to_string(x_) + ", " + std::to_string(y_) + ") after " +
               std::to_string(moves_) + " motion reports";
    }

private:
    std::int64_t start_us_;
    int x_ = 0;
    int y_ = 0;
    int moves_ = 0;
};

} // namespace

void demo_session(source_keyboard& keyboard, const std::string& daemon_path)
{
    session_log log(now_us());
    log.step("start " + daemon_path + " (default rate 20 Hz: one repeat per 50 ms)");
    daemon_fixture daemon(keyboard, daemon_path, {});
    log.note("the daemon registered \"" + daemon_device_name + "\" as " + daemon.event() +
             " and grabbed the keyboard");

    log.step(std::string("type \"") + word + "\"");
    for (const char* letter = word; *letter; ++letter) {
        const std::uint16_t code = letter_key(*letter);
        log.show(daemon.timed_round_trip({{key(code, 1)}, {key(code, 0)}}));
    }

    log.step("press the toggle key KEY_OPTION: mouse mode on");
    log.show(daemon.timed_round_trip({{key(KEY_OPTION, 1)}, {key(KEY_OPTION, 0)}}));
    log.note("(code 357 is outside the device's key set, so the kernel passes nothing on)");

    log.step("click: press and release KEY_STOPCD, the left button in mouse mode");
    log.show(daemon.timed_round_trip({{key(KEY_STOPCD, 1)}, {key(KEY_STOPCD, 0)}}));

    log.step("hold the right arrow for 2 s: a step per quiet interval, growing every 8 steps");
    keyboard.send({key(KEY_RIGHT, 1)});
    const deadline release_at = after(std::chrono::seconds(2));
    while (auto next = daemon.reader().next(release_at))
        log.show(*next);
    log.step("release the right arrow");
    log.show(daemon.timed_round_trip({{key(KEY_RIGHT, 0)}}));

    log.step("quit: hold left ctrl and press KEY_OPTION");
    log.show(daemon.quit());
    log.note("the device is gone");
    std::printf("pointer at %s\n", log.pointer().c_str());
    std::printf("daemon exit status %d\n", daemon.process().exit_status());
}

} // namespace vm
