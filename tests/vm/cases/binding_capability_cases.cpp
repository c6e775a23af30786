// The keys and axes of the daemon's device once bindings, a toggle of the
// user's own or a keyboard with codes above 255 come in, read back with
// EVIOCGBIT as any client reads them. The built-in set (codes 1 to 255 and
// the three buttons, REL_X and REL_Y) is the base of every row: the wheel
// axes come only with a key bound to scroll, and above 255 only the
// keyboard's own keys (but the toggle and the button ranges, which would
// make clients take the device for a joystick or a gamepad) and every
// key: target.

#include <linux/input.h>

#include <optional>

#include "cases/pc_recipe.hpp"
#include "cases/suite.hpp"
#include "harness/capabilities.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

enum class source {
    plain, // the suite's keyboard: 1 to 255 and KEY_OPTION
    wide,  // the same and a laptop's or a keypad's codes above 255
};

// Where a second keyboard with codes above 255 (harness/keyboard_kinds.hpp's
// wide_keyboard) is, beside the suite's.
const std::string wide_node = "/dev/input/tavrex-wide-kbd";

enum class wheels { no, yes };

struct capability_case {
    const char* name;
    source keyboard;
    std::vector<std::string> args;
    code_set more_keys; // besides 1 to 255 and the three buttons
    wheels wheel_axes;
    int toggle = KEY_OPTION;
    // Tapped once the capabilities are read, in normal mode, one packet
    // each: a declared key reaches a reader, the kernel drops the rest.
    std::vector<std::uint16_t> taps = {};
    std::vector<report> seen = {};
};

std::vector<report> pressed_and_released(std::initializer_list<std::uint16_t> codes)
{
    std::vector<report> out;
    for (const auto code : codes) {
        out.push_back({key(code, 1)});
        out.push_back({key(code, 0)});
    }
    return out;
}

const std::vector<capability_case> capability_table = {
    {"bindings: no option declares the built-in set", source::plain, {}, {}, wheels::no},
    {"bindings: a key bound to scroll-up adds the four wheel axes",
     source::plain,
     {"--bind", "KEY_PAGEUP=scroll-up"},
     {},
     wheels::yes},
    {"bindings: a key bound to scroll-right adds the four wheel axes",
     source::plain,
     {"--bind=l=scroll-right"},
     {},
     wheels::yes},
    {"bindings: buttons, directions and a key: target below 256 add nothing",
     source::plain,
     {"--bind", "KEY_SPACE=left-button", "--bind", "j=left", "--bind", "KEY_PAGEUP=key:F2"},
     {},
     wheels::no},
    {"bindings: --toggle KEY_COMPOSE declares the keyboard's KEY_OPTION, which then passes",
     source::plain,
     {"--toggle", "KEY_COMPOSE"},
     {KEY_OPTION},
     wheels::no,
     KEY_COMPOSE,
     {KEY_OPTION},
     pressed_and_released({KEY_OPTION})},
    {"bindings: key:BTN_SIDE declares BTN_SIDE",
     source::plain,
     {"--bind", "KEY_F=key:BTN_SIDE"},
     {BTN_SIDE},
     wheels::no},
    {"bindings: key:767 declares the last code, KEY_MAX",
     source::plain,
     {"--bind", "KEY_F=key:767"},
     {KEY_MAX},
     wheels::no},
    {"bindings: the PC recipe declares KEY_OPTION and the wheels",
     source::plain,
     pc_recipe_args,
     {KEY_OPTION},
     wheels::yes,
     pc_recipe_toggle},
    {"bindings: a keyboard's own codes above 255 pass, its button ranges do not",
     source::wide,
     {},
     {KEY_FN, KEY_OK},
     wheels::no,
     KEY_OPTION,
     {KEY_FN, KEY_OK, BTN_0, BTN_TRIGGER_HAPPY1},
     pressed_and_released({KEY_FN, KEY_OK})},
    {"bindings: a toggle above 255 (KEY_FN) is left out, KEY_OPTION is declared",
     source::wide,
     {"--toggle", "KEY_FN"},
     {KEY_OK, KEY_OPTION},
     wheels::no,
     KEY_FN,
     {KEY_OPTION},
     pressed_and_released({KEY_OPTION})},
    {"bindings: a key: target in a button range is declared, the keyboard's other button is not",
     source::wide,
     {"--bind", "KEY_F=key:BTN_0"},
     {KEY_FN, KEY_OK, BTN_0},
     wheels::no},
};

// "1-255 BTN_LEFT BTN_RIGHT BTN_MIDDLE KEY_OPTION": ranges to 255, names above.
std::string key_list(const code_set& codes)
{
    code_set low;
    std::string high;
    for (const int code : codes) {
        if (code <= 255)
            low.insert(code);
        else
            high += " " + key_name(code);
    }
    if (low.empty())
        return high.empty() ? "none" : high.substr(1);
    return ranges(low) + high;
}

std::string check_capabilities(suite_context& suite, const capability_case& row)
{
    std::optional<keyboard_beside> wide;
    source_keyboard* keyboard = &suite.keyboard;
    std::vector<std::string> args = row.args;
    std::string keyboard_path = keyboard_node;
    if (row.keyboard == source::wide) {
        keyboard = &wide.emplace(suite.keyboard, wide_keyboard, wide_node).keyboard();
        keyboard_path = wide_node;
        args.insert(args.begin(), {"--keyboard", keyboard_path});
    }
    daemon_fixture daemon(*keyboard, suite.daemon, args, readiness::answering, nullptr,
                          keyboard_path);
    daemon.set_toggle(row.toggle);
    const int fd = daemon.reader().fd();

    // The kernel clears code 0 from every device it registers.
    code_set want_keys = code_range(1, 255);
    want_keys.insert({BTN_LEFT, BTN_RIGHT, BTN_MIDDLE});
    want_keys.insert(row.more_keys.begin(), row.more_keys.end());
    code_set want_rels{REL_X, REL_Y};
    if (row.wheel_axes == wheels::yes)
        want_rels.insert({REL_WHEEL, REL_WHEEL_HI_RES, REL_HWHEEL, REL_HWHEEL_HI_RES});

    const code_set keys = read_bits(fd, EV_KEY, KEY_MAX);
    const code_set rels = read_bits(fd, EV_REL, REL_MAX);
    expect_codes("event types", read_bits(fd, 0, EV_MAX), {EV_SYN, EV_KEY, EV_REL});
    expect_codes("key codes", keys, want_keys);
    expect_codes("relative axes", rels, want_rels);

    std::string typed;
    if (!row.taps.empty()) {
        packets taps;
        for (const auto code : row.taps)
            taps.push_back(tap(code));
        expect_reports(daemon.round_trip(taps), row.seen);
        typed = "; taps of " + key_list({row.taps.begin(), row.taps.end()}) + " gave " +
                describe(row.seen);
    }
    daemon.quit();
    return "keys " + key_list(keys) + ", rel " + ranges(rels) + typed;
}

} // namespace

void binding_capability_cases(suite_context& suite)
{
    for (const auto& row : capability_table)
        suite.run(row.name, [&] { return check_capabilities(suite, row); });
}

} // namespace vm
