// The demo inside the VM: a short scripted session on a keyboard made for
// the daemon's command line, and a readable log of what the daemon's
// virtual device reported, with the pointer position summed from the motion
// reports.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "daemon/emulator_records.hpp"
#include "demo_line.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/typing.hpp"
#include "subcommands.hpp"
#include "translate/binding.hpp"

namespace vm {
namespace {

constexpr const char* word = "hello";

// Long enough for a few of the daemon's steps at its default rate, or for
// the keyboard's first repeat (250 ms) where a negative rate leaves it to
// the keyboard.
constexpr auto brief_hold = milliseconds(500);
constexpr auto long_hold = std::chrono::seconds(2);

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
                const bool button = rec.code >= BTN_MOUSE && rec.code <= BTN_TASK;
                line += (button ? "button " : "key ") + key_name(rec.code) + " " + action;
            } else if (rec.type == EV_REL && (rec.code == REL_X || rec.code == REL_Y)) {
                (rec.code == REL_X ? dx : dy) = rec.value;
            } else if (rec.type == EV_REL && (rec.code == REL_WHEEL || rec.code == REL_HWHEEL)) {
                // A notch comes with its high-resolution twin, 120 a notch,
                // which says nothing more here.
                char notch[48];
                std::snprintf(notch, sizeof notch, "%s %+d",
                              rec.code == REL_WHEEL ? "wheel" : "hwheel", rec.value);
                line += notch;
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

// A session under way: its log, the daemon, the keyboard that its keys go
// to, and the key that moves the pointer.
struct session {
    session_log& log;
    daemon_fixture& daemon;
    source_keyboard& keyboard;
    std::uint16_t moving; // moves the pointer in mouse mode; 0: no key does

    // The packets, and what the daemon made of them.
    void play(const packets& sent) { log.show(daemon.timed_round_trip(sent)); }

    // Press, then release: a click, a key, a notch.
    void press_and_release(std::uint16_t code) { play(press_release(code)); }

    // The moving key tapped in one packet (harness/typing.hpp): no step of
    // the daemon's comes between its press and its release.
    packets moving_tap() const { return {tap(moving)}; }

    // Each report as it comes while `code` is down, then its release.
    void hold(std::uint16_t code, milliseconds span, const std::string& release)
    {
        keyboard.press(code);
        const deadline release_at = after(span);
        while (auto next = daemon.reader().next(release_at))
            log.show(*next);
        log.step(release);
        play(up(code));
    }
};

std::string rate_text()
{
    const std::int32_t rate = emulator_settings.repeat_rate_hz;
    if (rate < 0)
        return "rate " + std::to_string(rate) +
               ": no steps of its own, a held arrow moves on the keyboard's repeats";
    return std::string(rate == 20 ? "default " : "") + "rate " + std::to_string(rate) +
           " Hz: one repeat per " + std::to_string(emulator_settings.repeat_interval_us / 1000) +
           " ms";
}

std::string command(const std::string& daemon_path, const std::vector<std::string>& options)
{
    std::string line = daemon_path;
    for (const auto& option : options)
        line += " " + option;
    return line;
}

// The word, less any letter that the line made the toggle or the hold key,
// which would switch the mode.
std::string typed_word()
{
    std::string typed;
    for (const char* letter = word; *letter; ++letter) {
        const int code = letter_key(*letter);
        if (code != emulator_settings.toggle_key && code != emulator_settings.hold_key)
            typed += *letter;
    }
    return typed;
}

const char* button_word(std::uint16_t button)
{
    return button == BTN_LEFT ? "left" : button == BTN_RIGHT ? "right" : "middle";
}

// The step for one bound key, from mouse mode, as its binding has it.
void play_binding(session& s, std::uint16_t code)
{
    const std::uint16_t binding = mouse_binding(code);
    const std::string name = key_name(code);
    const std::string action = binding_word(code, binding);
    const std::string moving = s.moving != 0 ? key_name(s.moving) : "";
    if (binding >= BTN_LEFT && binding <= BTN_MIDDLE) {
        s.log.step("click: press and release " + name + ", the " + button_word(binding) +
                   " button in mouse mode");
        s.press_and_release(code);
    } else if (binding <= KEY_MAX) {
        s.log.step(
            "press and release " + name + " (" + action + "): " +
            (binding == code ? "itself in mouse mode too" : key_name(binding) + " in mouse mode"));
        s.press_and_release(code);
    } else if (is_motion(binding)) {
        s.log.step("hold " + name + " (" + action + ") for 0.5 s: it moves the pointer");
        s.hold(code, brief_hold, "release " + name);
    } else if (is_scroll(binding)) {
        s.log.step("press and release " + name + " (" + action + "): a notch of the wheel");
        s.press_and_release(code);
    } else if (binding == binding_drag) {
        s.log.step("press and release " + name + " (drag): the left button stays down");
        s.press_and_release(code);
        if (s.moving != 0) {
            s.log.step("tap " + moving + ": the pointer moves with the button down");
            s.play(s.moving_tap());
        }
        s.log.step("press and release " + name + " again: the left button goes up");
        s.press_and_release(code);
    } else if (binding == binding_double_click) {
        s.log.step("press and release " + name + " (double-click): two clicks of the left button");
        s.press_and_release(code);
    } else if (binding == binding_slow) {
        s.log.step("hold " + name + " (slow)" +
                   (s.moving != 0 ? " and tap " + moving + ": 1 unit a step" : ""));
        s.play(down(code) + (s.moving != 0 ? s.moving_tap() : packets{}) + up(code));
    }
}

// The hold key, from normal mode: mouse mode only while it is down.
void play_hold_key(session& s, std::uint16_t hold)
{
    s.log.step(
        "hold " + key_name(hold) + ": mouse mode while it is down" +
        (s.moving != 0 ? "; tap " + key_name(s.moving) + ", then release " + key_name(hold) : ""));
    s.play(down(hold) + (s.moving != 0 ? s.moving_tap() : packets{}) + up(hold));
    s.log.note("(the hold key reaches no one; released, it leaves normal mode)");
}

void play_toggle(session& s, std::uint16_t toggle)
{
    s.log.step("press the toggle key " + key_name(toggle) + ": mouse mode on");
    s.press_and_release(toggle);
    if (toggle == KEY_OPTION)
        s.log.note("(code 357 is outside the device's key set, so the kernel passes nothing on)");
    else
        s.log.note("(the daemon keeps the toggle to itself: no reader sees it)");
    const std::int32_t led = emulator_settings.mode_led;
    if (led >= 0) {
        s.keyboard.lights_until(led, 1, after(reply_limit));
        s.log.note("the daemon lit the keyboard's " + led_name(led) + ": mouse mode is on");
    }
}

void play_long_hold(session& s)
{
    if (s.moving == 0) {
        s.log.step("no key moves the pointer in mouse mode: nothing to hold");
        return;
    }
    const std::string name = s.moving == KEY_RIGHT ? "the right arrow" : key_name(s.moving);
    const std::string steps = emulator_settings.repeat_rate_hz < 0
                                  ? "a step per repeat of the keyboard"
                                  : "a step per quiet interval";
    s.log.step("hold " + name + " for 2 s: " + steps + ", growing every 8 steps");
    s.hold(s.moving, long_hold, "release " + name);
}

} // namespace

void demo_session(source_keyboard& setup_keyboard, const std::string& daemon_path,
                  const std::vector<std::string>& options, bool keyboard_given)
{
    source_keyboard keyboard = demo_keyboard(setup_keyboard.uinput_path());
    make_daemon_nodes(keyboard);
    const auto toggle = static_cast<std::uint16_t>(emulator_settings.toggle_key);
    const auto hold = static_cast<std::uint16_t>(emulator_settings.hold_key);

    session_log log(now_us());
    log.step("start " + command(daemon_path, options) + " (" + rate_text() + ")");
    log.note("the demo's keyboard has " + describe_demo_keyboard());
    if (keyboard_given)
        log.note(std::string("--keyboard is left aside: the daemon reads the demo's keyboard, ") +
                 keyboard_node);
    // A later --keyboard wins, so this one holds whatever the line says.
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--keyboard", keyboard_node});
    daemon_fixture daemon(keyboard, daemon_path, args);
    daemon.set_toggle(toggle);
    log.note("the daemon registered \"" + daemon_device_name + "\" as " + daemon.event() +
             " and grabbed the keyboard");
    session s{log, daemon, keyboard, moving_key()};

    const std::string typed = typed_word();
    log.step("type \"" + typed + "\"");
    for (const char letter : typed)
        s.press_and_release(letter_key(letter));

    if (hold != 0)
        play_hold_key(s, hold);
    play_toggle(s, toggle);
    for (const std::uint16_t code : played_keys())
        play_binding(s, code);
    play_long_hold(s);

    log.step("quit: hold left ctrl and press " + key_name(toggle));
    log.show(daemon.quit());
    log.note("the device is gone");
    if (emulator_settings.mode_led >= 0) {
        keyboard.lights_until(emulator_settings.mode_led, 0, after(reply_limit));
        log.note("and the keyboard's " + led_name(emulator_settings.mode_led) + " is out");
    }
    std::printf("pointer at %s\n", log.pointer().c_str());
    std::printf("daemon exit status %d\n", daemon.process().exit_status());
}

} // namespace vm
