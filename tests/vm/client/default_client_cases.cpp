// The daemon as it starts by default (no option but the keyboard's path),
// under udev, libinput and evtest: what a desktop learns of its device, then
// a session typed on the keyboard as a table of phases, then the quit.

#include <linux/input.h>

#include <optional>
#include <set>
#include <utility>

#include "client_session.hpp"
#include "common/names.hpp"
#include "harness/daemon_fixture.hpp"
#include "udev_probe.hpp"

namespace vm {
namespace {

// Each of these nine has another meaning in mouse mode: Stop, End and Play become buttons, Page Up
// and Page Down become F1 and F5, the arrows become motion. The list must stay above
// default_phases, which reads it during its own initialisation; within one file that runs from top
// to bottom.
const std::vector<std::uint16_t> pass_through_keys = {KEY_STOPCD, KEY_END,      KEY_PLAYCD,
                                                      KEY_PAGEUP, KEY_PAGEDOWN, KEY_UP,
                                                      KEY_DOWN,   KEY_LEFT,     KEY_RIGHT};

// The rows run from top to bottom in one session. A row without evtest events leaves evtest
// unchecked, while expects{} is a value that holds no event, so evtest is compared with an empty
// list. A row marked toggle::yes flips the mode that the session remembers. A row that the filter
// picks out alone still works: for a mouse mode row the session, still in normal mode, taps
// KEY_OPTION first.
const std::vector<phase> default_phases = {
    {"client: normal mode: a word comes through as its keys", mode::normal,
     typed({KEY_T, KEY_A, KEY_V, KEY_R, KEY_E, KEY_X}),
     keys_typed({KEY_T, KEY_A, KEY_V, KEY_R, KEY_E, KEY_X}),
     kernel_typed({KEY_T, KEY_A, KEY_V, KEY_R, KEY_E, KEY_X})},
    // libinput leaves a key's repeats to the client; the kernel's stream
    // shows that the keyboard's autorepeat came through the daemon.
    {"client: normal mode: a held letter repeats in the kernel's stream, once in libinput",
     mode::normal, held(KEY_D, 700), keys_typed({KEY_D}),
     kernel(EV_KEY, KEY_D, 1) + kernel_repeats(KEY_D) + kernel(EV_KEY, KEY_D, 0)},
    {"client: normal mode: Stop, End, Play, Page Up, Page Down and the arrows are keys",
     mode::normal, typed(pass_through_keys), keys_typed(pass_through_keys)},
    // The toggle is outside the device's keys: the kernel drops it.
    {"client: the toggle key switches mouse mode on, unseen",
     mode::normal,
     tap(KEY_OPTION),
     {},
     expects{},
     toggle::yes},
    {"client: mouse mode: a word still comes through as its keys", mode::mouse,
     typed({KEY_M, KEY_O, KEY_U, KEY_S, KEY_E}), keys_typed({KEY_M, KEY_O, KEY_U, KEY_S, KEY_E})},
    // libinput's deltas in parentheses are the device's own; the direction
    // is that of the pointer after acceleration.
    {"client: mouse mode: right moves the pointer right", mode::mouse, tap(KEY_RIGHT), moved(3, 0),
     kernel(EV_REL, REL_X, 3)},
    {"client: mouse mode: left moves the pointer left", mode::mouse, tap(KEY_LEFT), moved(-3, 0),
     kernel(EV_REL, REL_X, -3)},
    {"client: mouse mode: up moves the pointer up", mode::mouse, tap(KEY_UP), moved(0, -3),
     kernel(EV_REL, REL_Y, -3)},
    {"client: mouse mode: down moves the pointer down", mode::mouse, tap(KEY_DOWN), moved(0, 3),
     kernel(EV_REL, REL_Y, 3)},
    {"client: mouse mode: Stop is the left button", mode::mouse, click(KEY_STOPCD),
     clicked(BTN_LEFT)},
    {"client: mouse mode: End is the right button", mode::mouse, click(KEY_END),
     clicked(BTN_RIGHT)},
    {"client: mouse mode: Play is the middle button", mode::mouse, click(KEY_PLAYCD),
     clicked(BTN_MIDDLE)},
    {"client: mouse mode: a drag, the pointer moving while Stop holds the left button", mode::mouse,
     down(KEY_STOPCD) + held(KEY_RIGHT, 300) + up(KEY_STOPCD),
     button_seen(BTN_LEFT, true) + moving("x+") + button_seen(BTN_LEFT, false)},
    {"client: mouse mode: Page Up is F1 and Page Down is F5", mode::mouse,
     typed({KEY_PAGEUP, KEY_PAGEDOWN}), keys_typed({KEY_F1, KEY_F5})},
    // Every step counts, a daemon tick or a kernel repeat of the arrow: 7
    // steps of 3, 8 of 6, then 9 (1.5 s hold 30 steps or more).
    {"client: mouse mode: a held arrow moves 3 seven times, then 6 eight times, then 9",
     mode::mouse, held(KEY_RIGHT, 1500),
     moved(3, 0, 7) + moved(6, 0, 8) + one_or_more(moved(9, 0)) + maybe_moving("x+")},
    // libinput's default for a device with a middle button and no wheel:
    // motion while the middle button is held scrolls, and the button's
    // click and the motion are gone.
    {"client: mouse mode: Play held with an arrow scrolls, with no motion and no click",
     mode::mouse, down(KEY_PLAYCD) + held(KEY_RIGHT, 900) + up(KEY_PLAYCD),
     scrolling("right") + seen("POINTER_SCROLL_CONTINUOUS stop"),
     kernel(EV_KEY, BTN_MIDDLE, 1) + kernel_any(EV_REL, REL_X) + kernel(EV_KEY, BTN_MIDDLE, 0)},
    {"client: the toggle key switches mouse mode off, unseen",
     mode::mouse,
     tap(KEY_OPTION),
     {},
     expects{},
     toggle::yes},
    {"client: normal mode again: an arrow is a key", mode::normal, tap(KEY_RIGHT),
     keys_typed({KEY_RIGHT})},
};

// These names go both to any_selected() and to client.run(). One left out of the any_selected()
// list would not run when --only picks it alone, because the group would return before reaching
// it.
const char* const start_case = "client: the daemon starts and libinput adds its device";
const char* const classes_case =
    "client: udev classes the device ID_INPUT_KEY, ID_INPUT_KEYBOARD, ID_INPUT_MOUSE, no other";
const char* const rule_case =
    "client: the package's udev rule tags the keyboard for systemd, not the daemon's device";
const char* const seat_case = "client: libinput adds it on seat0 as a keyboard and a pointer";
const char* const capabilities_case =
    "client: evtest lists its keys, the three buttons, REL_X and REL_Y, the keyboard's LEDs, and "
    "no wheel";
const char* const scroll_method_case =
    "client: libinput scrolls it by the middle button, as for every mouse without a wheel";
const char* const quit_case =
    "client: the quit chord: left Ctrl released, the device removed, status 0";

} // namespace

// All cases share one daemon, so their order counts: the start fills the session, the probes and
// the phases use it, and the quit ends it. When the start fails the session stays empty, and
// started() throws in each later case instead of letting it use a daemon that is not there.
void default_client_cases(client_context& client)
{
    if (!any_selected(client,
                      {start_case, classes_case, rule_case, seat_case, capabilities_case,
                       scroll_method_case, quit_case},
                      default_phases))
        return;
    std::optional<client_session> session;
    // The start runs whenever a case of the group does: they all need it.
    const auto only = std::exchange(client.only, {});
    client.run(start_case, [&] {
        // KEY_OPTION has to be the toggle the daemon uses when no option names one: the session
        // taps it to change modes and holds it with left Ctrl to quit.
        session.emplace(client, std::vector<std::string>{}, KEY_OPTION);
        return session->event() + ", " + session->added();
    });
    // The client is shared with the groups that follow, so a filter left empty here would make
    // their cases run unasked as well as the rest of this group's.
    client.only = only;

    client.run(classes_case, [&] {
        const auto classes = input_classes(udev_properties(started(session).node()));
        const std::vector<std::string> want = {"ID_INPUT_KEY", "ID_INPUT_KEYBOARD",
                                               "ID_INPUT_MOUSE"};
        // The whole list is compared, order included, so a further class fails the case just as a
        // missing one does.
        if (classes != want)
            throw failure("udev set " + in_words(classes));
        return in_words(classes);
    });

    client.run(rule_case, [&] {
        // A device without the property gives an empty string here: that fails the keyboard's
        // check and passes the device's.
        const std::string device_tags = udev_properties(started(session).node())["TAGS"];
        const std::string keyboard_tags = udev_properties(client.keyboard.node())["TAGS"];
        // The colons on both sides match a whole tag, not a part of a longer one. The keyboard's
        // tag also gives the next check its meaning: were the rule not in force, the device would
        // lack the tag too.
        if (keyboard_tags.find(":systemd:") == std::string::npos)
            throw failure("the keyboard " + client.keyboard.node() + " has the tags \"" +
                          keyboard_tags + "\", without systemd");
        if (device_tags.find(":systemd:") != std::string::npos)
            throw failure("the daemon's device " + session->node() + " has the tags \"" +
                          device_tags + "\"");
        return "keyboard TAGS=" + keyboard_tags + ", device TAGS=" + device_tags;
    });

    client.run(seat_case, [&] {
        // "DEVICE_ADDED Tavrex Mouse Emulator seat0 default group2 cap:kp left ..."
        const std::string& added = started(session).added();
        // The name ends in a space so that a device whose name merely begins the same does not
        // match. That space also serves as the one in front of seat0 in the search below.
        const std::string name = "DEVICE_ADDED " + daemon_device_name + " ";
        if (added.rfind(name, 0) != 0 || added.find(" seat0 default ") == std::string::npos ||
            added.find(" cap:kp ") == std::string::npos)
            throw failure("libinput reported " + added);
        // Drops the event and the device name, which leaves the columns from seat0 on for the
        // case's line.
        return added.substr(name.size());
    });

    client.run(capabilities_case, [&] {
        const auto capabilities = evtest_capabilities(started(session).evtest_header());
        std::set<int> types;
        for (const auto& [type, codes] : capabilities)
            types.insert(type);
        // at() throws for a type that is not there; with the empty set the case goes on and names
        // each key as missing.
        const std::set<int> keys =
            capabilities.count(EV_KEY) ? capabilities.at(EV_KEY) : std::set<int>{};
        // Gathers every difference before throwing, so that one failure shows them all beside what
        // evtest printed.
        std::string wrong;
        // Equality fails on an extra type as well as on a missing one: EV_MSC, which carries a
        // keyboard's scan codes, must not appear on the device.
        if (types != std::set<int>{EV_SYN, EV_KEY, EV_REL, EV_LED})
            wrong = "event types other than EV_SYN, EV_KEY, EV_REL and EV_LED; ";
        // The keyboard's own lights, and nothing else of it.
        if (!capabilities.count(EV_LED) ||
            capabilities.at(EV_LED) != std::set<int>{LED_NUML, LED_CAPSL, LED_SCROLLL})
            wrong += "LEDs other than the keyboard's three lock lights; ";
        // A wheel axis would fail here, and it would also change the scroll method that the next
        // case expects.
        if (!capabilities.count(EV_REL) || capabilities.at(EV_REL) != std::set<int>{REL_X, REL_Y})
            wrong += "relative axes other than REL_X and REL_Y; ";
        std::vector<std::string> missing;
        // Code 0 is KEY_RESERVED, hence the start at 1. The toggle, KEY_OPTION, is 357 and lies
        // above the range. Only absent keys are gathered; a further one shows in the count that
        // the case returns, which is 258 for these 255 keys and the three buttons.
        for (int code = 1; code <= 255; ++code)
            if (!keys.count(code))
                missing.push_back(key_name(code));
        // The buttons start at BTN_LEFT, 272, beyond the loop above, and so need their own check.
        for (const int button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE})
            if (!keys.count(button))
                missing.push_back(key_name(button));
        if (!missing.empty())
            wrong += "no " + in_words(missing) + "; ";
        if (!wrong.empty())
            throw failure(wrong + "evtest printed " + quoted(session->evtest_header()));
        return std::to_string(keys.size()) +
               " keys and buttons, REL_X and REL_Y, the LEDs LED_NUML LED_CAPSL LED_SCROLLL";
    });

    client.run(scroll_method_case, [&] {
        // Not const, because operator[] adds an empty entry for a field that libinput did not
        // print; such a field then fails the comparison and shows as "" in the message.
        auto listing = libinput_listing(started(session).node());
        // The star marks the method in force by default. With wheel axes on the device the same
        // field reads "button", as the group with key bindings checks. The acceleration profiles
        // are reported below but not compared.
        if (listing["Capabilities"] != "keyboard pointer" || listing["Scroll methods"] != "*button")
            throw failure("libinput list-devices: capabilities \"" + listing["Capabilities"] +
                          "\", scroll methods \"" + listing["Scroll methods"] + "\"");
        return "Scroll methods: " + listing["Scroll methods"] +
               "; Accel profiles: " + listing["Accel profiles"];
    });

    // A row that fails does not upset the next one's mode: the session notes the toggle before it
    // compares any events.
    for (const phase& row : default_phases)
        client.run(row.name, [&] { return started(session).run(row); });

    // Has to come last, since the quit chord removes the device and ends the daemon that the other
    // cases need.
    client.run(quit_case, [&] { return quit_checked(started(session)); });
}

} // namespace vm
