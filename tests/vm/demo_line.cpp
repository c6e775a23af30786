/*
 * Turns the daemon's command line into what the demo needs: a keyboard that has the right keys, a
 * list of keys to play and a key to hold. The parser leaves its result in the globals
 * emulator_settings and emulator_bindings, and all the other functions here read those instead of
 * taking arguments, so read_demo_line has to run first. The keyboard and its description for the
 * log are built from the same conditions and must change together.
 */
#include "demo_line.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "daemon/emulator_records.hpp"
#include "daemon/settings.hpp"
#include "harness/daemon_fixture.hpp"
#include "translate/binding.hpp"

namespace vm {
namespace {

constexpr const char* demo_keyboard_name = "Tavrex Demo Keyboard";

// Looks at the line's own table, where binding_default marks a key left alone; mouse_binding gives
// the binding in effect, built-in ones included. A key bound to itself therefore still counts as
// bound. The code indexes the table unchecked, so keep it within 0 to KEY_MAX.
bool bound(int code)
{
    return emulator_bindings.mouse_key[code] != binding_default;
}

// Every key the line names on the keyboard's side: the toggle, the hold key
// and each bound key.
std::vector<int> named_keys()
{
    // A toggle or hold key that is also bound appears twice here; extra_codes drops such repeats.
    std::vector<int> keys{emulator_settings.toggle_key};
    if (emulator_settings.hold_key != 0)
        keys.push_back(emulator_settings.hold_key);
    for (int code = 1; code <= KEY_MAX; ++code)
        if (bound(code))
            keys.push_back(code);
    return keys;
}

bool named(int code)
{
    const std::vector<int> keys = named_keys();
    return std::find(keys.begin(), keys.end(), code) != keys.end();
}

// The named keys above 255 but KEY_OPTION, each once: what the keyboard
// has beyond the codes of a full keyboard and of the device's own.
std::vector<int> extra_codes()
{
    std::vector<int> codes;
    // KEY_OPTION is left out because demo_keyboard asks for it through its own flag, kind.option.
    for (const int code : named_keys())
        if (code > 255 && code != KEY_OPTION &&
            std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
    return codes;
}

// The session knows that the daemon has handled a step when F12 comes back
// as itself, and that its start is over when F11 does (daemon_fixture.hpp):
// what the line does to either, or "" where it leaves them to themselves.
std::string why_not_shown()
{
    for (const int code : {marker_key, sync_key}) {
        if (emulator_settings.toggle_key == code)
            return "makes " + key_name(code) + " the toggle";
        if (emulator_settings.hold_key == code)
            return "makes " + key_name(code) + " the hold key";
    }
    // Only the marker needs this check: bindings act in mouse mode, and the start that sync_key
    // marks is over before the session toggles into it.
    if (mouse_binding(marker_key) != marker_key)
        return "binds " + key_name(marker_key);
    return "";
}

} // namespace

int read_demo_line(int argc, char** argv, command_line& line)
{
    line = load_settings(argc, argv);
    if (line.action == start_action::usage) {
        write_usage_error(STDERR_FILENO, line);
        return 2;
    }
    // An action other than run also returns 0, with no check of the keys, so the caller must still
    // look at line.action.
    if (line.action != start_action::run)
        return 0;
    const std::string why = why_not_shown();
    if (why.empty())
        return 0;
    std::fprintf(stderr,
                 "tools/demo: the line %s, but the demo needs F12 and F11 to stay themselves: "
                 "they mark the end of each step and of the start. The daemon takes the line; "
                 "the demo cannot show it.\n",
                 why.c_str());
    return 1;
}

source_keyboard demo_keyboard(const std::string& uinput_path)
{
    // The test keyboard (harness/keyboard_kinds.hpp), as the line needs it.
    keyboard_kind kind = test_keyboard;
    kind.name = demo_keyboard_name;
    kind.extra_codes = extra_codes();
    kind.option = named(KEY_OPTION);
    kind.kernel_repeat = emulator_settings.repeat_rate_hz < 0;
    // 0 is a valid LED code (LED_NUML), so only a negative value means no LED.
    if (emulator_settings.mode_led >= 0)
        kind.leds = {emulator_settings.mode_led};
    return source_keyboard(uinput_path, kind);
}

std::string describe_demo_keyboard()
{
    std::vector<std::string> parts{"codes 1 to 255"};
    if (named(KEY_OPTION))
        parts.push_back(key_name(KEY_OPTION));
    for (const int code : extra_codes())
        parts.push_back(key_name(code));
    if (emulator_settings.mode_led >= 0)
        parts.push_back("the LED " + led_name(emulator_settings.mode_led));
    if (emulator_settings.repeat_rate_hz < 0)
        parts.push_back("the kernel's autorepeat (after 250 ms, every 33 ms)");
    std::string text;
    // With three parts, the second is preceded by a comma and the last by "and": "a, b and c".
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

std::vector<std::uint16_t> played_keys()
{
    std::vector<std::uint16_t> keys;
    for (int code = 1; code <= KEY_MAX; ++code)
        if (bound(code))
            keys.push_back(static_cast<std::uint16_t>(code));
    if (keys.empty())
        return {KEY_STOPCD};
    // The button test must come first, since BTN_LEFT (272) is also below KEY_MAX (767). Within a
    // group, keys sort by binding, then by code.
    const auto order = [](std::uint16_t code) {
        const std::uint16_t binding = mouse_binding(code);
        const int group = binding >= BTN_LEFT && binding <= BTN_MIDDLE ? 0
                          : binding <= KEY_MAX                         ? 1
                                                                       : 2;
        return std::make_tuple(group, binding, code);
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&](std::uint16_t a, std::uint16_t b) { return order(a) < order(b); });
    return keys;
}

std::uint16_t moving_key()
{
    // The toggle and hold keys switch the mode, so neither can serve, whatever its binding. The
    // range test relies on the four directions having consecutive values from binding_up to
    // binding_right.
    const auto one_direction = [](int code) {
        if (code == emulator_settings.toggle_key || code == emulator_settings.hold_key)
            return false;
        const std::uint16_t binding = mouse_binding(static_cast<std::uint16_t>(code));
        return binding >= binding_up && binding <= binding_right;
    };
    for (const int arrow : {KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP})
        if (one_direction(arrow))
            return static_cast<std::uint16_t>(arrow);
    for (int code = 1; code <= KEY_MAX; ++code)
        if (one_direction(code))
            return static_cast<std::uint16_t>(code);
    return 0;
}

std::string binding_word(std::uint16_t code, std::uint16_t binding)
{
    // A null name means the binding is a plain key code, not an action.
    if (const char* action = action_name(binding))
        return action;
    return binding == code ? "self" : "key:" + key_name(binding);
}

} // namespace vm
