// The daemon under a Wayland compositor: sway on its libinput backend,
// configured with the README's line for the flat profile, and a Wayland
// client (wev) that shows what sway made of the device: the pointer's
// positions, the buttons, the wheel notches of the bound scroll keys and
// the keys, as a table of phases; and the keyboard's Caps Lock light, which
// sway sets through the daemon. Then a sway without that line, where
// libinput's default adaptive profile scales the same steps.

#include <linux/input.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "client_session.hpp"
#include "common/names.hpp"
#include "harness/daemon_fixture.hpp"
#include "wayland_desktop.hpp"

namespace vm {
namespace {

// Put there by run_client: the level's own lines (the headless output, no
// Xwayland, no border), with the README's line for sway in the first.
const std::string flat_config = "/opt/tavrex/client/sway-flat.conf";
const std::string plain_config = "/opt/tavrex/client/sway-plain.conf";
const std::string identifier = "0:0:Tavrex_Mouse_Emulator";
constexpr int start_x = 100;
constexpr int start_y = 300;

// A notch on the protocol's axes as sway 1.7 hands it on: the notch, and
// libinput's 15 degrees of a wheel's click as the distance.
expects notch(const std::string& axis, int sign)
{
    return wayland_notch(axis, sign, 15.0 * sign);
}

expects seen_key(std::uint16_t code, bool pressed)
{
    const expects both = wayland_keys({code});
    return {both[pressed ? 0 : 1]};
}

// Modifier states as they come, any number.
expects any_modifiers()
{
    return {{"wl_keyboard.modifiers ", true, expect::count::any}};
}

const std::vector<phase> wayland_phases = {
    {"wayland: normal mode: a word reaches the client as its keys", mode::normal,
     typed({KEY_W, KEY_E, KEY_S, KEY_T}), keys_typed({KEY_W, KEY_E, KEY_S, KEY_T}), std::nullopt,
     toggle::no, wayland_keys({KEY_W, KEY_E, KEY_S, KEY_T})},
    {"wayland: the custom toggle switches mouse mode on, unseen by the client",
     mode::normal,
     tap(custom_toggle),
     {},
     std::nullopt,
     toggle::yes,
     expects{}},
    {"wayland: each arrow tap moves the pointer exactly 3", mode::mouse,
     typed({KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP}),
     moved(3, 0) + moved(3, 0) + moved(0, 3) + moved(-3, 0) + moved(0, -3), std::nullopt,
     toggle::no,
     wayland_moved(3, 0) + wayland_moved(3, 0) + wayland_moved(0, 3) + wayland_moved(-3, 0) +
         wayland_moved(0, -3)},
    {"wayland: a held arrow moves the pointer 3 seven times, then 6 eight times, then 9",
     mode::mouse, held(KEY_RIGHT, 1500),
     moved(3, 0, 7) + moved(6, 0, 8) + one_or_more(moved(9, 0)) + maybe_moving("x+"), std::nullopt,
     toggle::no,
     wayland_moved(3, 0, 7) + wayland_moved(6, 0, 8) + one_or_more(wayland_moved(9, 0)) +
         wayland_maybe_moving("x+")},
    {"wayland: Stop, End and Play are the left, right and middle buttons", mode::mouse,
     click(KEY_STOPCD) + click(KEY_END) + click(KEY_PLAYCD),
     clicked(BTN_LEFT) + clicked(BTN_RIGHT) + clicked(BTN_MIDDLE), std::nullopt, toggle::no,
     wayland_clicked(BTN_LEFT) + wayland_clicked(BTN_RIGHT) + wayland_clicked(BTN_MIDDLE)},
    // The protocol's vertical axis grows downwards, as libinput's does.
    {"wayland: each scroll key's notch reaches the client as one discrete step of 15", mode::mouse,
     typed({KEY_X, KEY_C, KEY_Z, KEY_V}),
     wheel("up") + wheel("down") + wheel("left") + wheel("right"), std::nullopt, toggle::no,
     notch("vertical", -1) + notch("vertical", 1) + notch("horizontal", -1) +
         notch("horizontal", 1)},
    {"wayland: mouse mode: a word still reaches the client as its keys", mode::mouse,
     typed({KEY_M, KEY_O, KEY_U, KEY_S, KEY_E}), keys_typed({KEY_M, KEY_O, KEY_U, KEY_S, KEY_E}),
     std::nullopt, toggle::no, wayland_keys({KEY_M, KEY_O, KEY_U, KEY_S, KEY_E})},
    {"wayland: the custom toggle switches mouse mode off, unseen by the client",
     mode::mouse,
     tap(custom_toggle),
     {},
     std::nullopt,
     toggle::yes,
     expects{}},
    {"wayland: normal mode again: an arrow is a key to the client", mode::normal, tap(KEY_RIGHT),
     keys_typed({KEY_RIGHT}), std::nullopt, toggle::no, wayland_keys({KEY_RIGHT})},
};

const char* const start_case =
    "wayland: sway starts headless on its libinput backend under seatd, wev's window on the "
    "whole output, and meets the daemon's device";
const char* const profile_case =
    "wayland: sway gives the device the flat profile of the README's line";
const char* const caps_case =
    "wayland: Caps Lock typed through the daemon: sway locks it and lights the keyboard's Caps "
    "Lock through the daemon, then puts it out";
const char* const plain_start_case =
    "wayland, without the flat line: sway leaves the device libinput's adaptive profile";
const char* const plain_taps_case =
    "wayland, without the flat line: each arrow tap of 3 comes out scaled";
const char* const plain_held_case =
    "wayland, without the flat line: a held arrow's steps come out scaled";
const char* const quit_case =
    "wayland: the quit chord: the seat loses the pointer, the daemon ends with status 0";

// The pointer warped to the start, as the session's client saw it; returns
// the account of the desktop's start.
std::string pointer_ready(wayland_desktop& desktop, client_session& session)
{
    desktop.warp(start_x, start_y);
    const std::vector<std::string> seen = session.type({}).wayland;
    char want[32];
    std::snprintf(want, sizeof want, " to %d.00,%d.00", start_x, start_y);
    // The last position wev was given; the first key after it started
    // brings the keymap of the daemon's device and its modifiers.
    const auto last = std::find_if(seen.rbegin(), seen.rend(), [](const std::string& event) {
        return event.find(" to ") != std::string::npos;
    });
    if (last == seen.rend() || !last->ends_with(want))
        throw failure("after the warp to " + std::to_string(start_x) + "," +
                      std::to_string(start_y) + " wev was given " + listed(seen));
    return "sway up in " + desktop.start_time() + "; the pointer went" + want;
}

std::string profile_of(wayland_desktop& desktop)
{
    const std::string pointer = sway_pointer(desktop, identifier);
    if (pointer.empty())
        throw failure("swaymsg -t get_inputs lists no pointer " + identifier);
    return json_field(pointer, "accel_profile");
}

struct step {
    double dx;
    double dy;
};

// The steps of the motions among the events: libinput's own deltas of the
// device ("POINTER_MOTION x+ (+3.00/+0.00)"), or wev's steps between its
// positions ("wl_pointer.motion x+ (+0.94/+0.00) to ...").
std::vector<step> steps_of(const std::vector<std::string>& events, const std::string& prefix)
{
    std::vector<step> steps;
    for (const auto& event : events) {
        const auto open = event.find(" (");
        step s{};
        if (event.rfind(prefix, 0) == 0 && open != std::string::npos &&
            std::sscanf(event.c_str() + open, " (%lf/%lf)", &s.dx, &s.dy) == 2)
            steps.push_back(s);
    }
    return steps;
}

std::string shown(const std::vector<step>& steps)
{
    std::string out;
    for (const step& s : steps) {
        char text[40];
        std::snprintf(text, sizeof text, "%s%+.2f/%+.2f", out.empty() ? "" : " ", s.dx, s.dy);
        out += text;
    }
    return out;
}

// Types the strokes and compares the daemon's steps (libinput's deltas of
// the device) with the steps the compositor gave its client: as many, each
// the same way, and not the same sizes. Returns both and wev's positions.
std::string scaled(client_session& session, const strokes& typing)
{
    const client_events seen = session.type(typing);
    const std::vector<step> daemon = steps_of(seen.libinput, "POINTER_MOTION ");
    const std::vector<step> client = steps_of(seen.wayland, "wl_pointer.motion ");
    std::string positions;
    for (const auto& event : seen.wayland)
        if (const auto at = event.find(" to "); at != std::string::npos)
            positions += (positions.empty() ? "" : " ") + event.substr(at + 4);
    const std::string account = "the daemon's steps " + shown(daemon) + "; wev's steps " +
                                shown(client) + "; wev's positions " + positions;
    bool same_way = daemon.size() == client.size() && !daemon.empty();
    bool same_sizes = same_way;
    for (std::size_t i = 0; same_way && i < daemon.size(); ++i) {
        same_way = std::signbit(daemon[i].dx) == std::signbit(client[i].dx) &&
                   std::signbit(daemon[i].dy) == std::signbit(client[i].dy);
        same_sizes = same_sizes && std::fabs(daemon[i].dx - client[i].dx) < 0.005 &&
                     std::fabs(daemon[i].dy - client[i].dy) < 0.005;
    }
    if (!same_way)
        throw failure("the client's steps do not follow the daemon's: " + account);
    if (same_sizes)
        throw failure("the client's steps are the daemon's own, unscaled: " + account);
    return account;
}

} // namespace

void wayland_cases(client_context& client)
{
    if (!any_selected(client,
                      {start_case, profile_case, caps_case, plain_start_case, plain_taps_case,
                       plain_held_case, quit_case},
                      wayland_phases))
        return;
    std::optional<client_session> session;
    std::optional<wayland_desktop> desktop;

    const auto only = std::exchange(client.only, {});
    // The daemon starts under a running sway, which meets its device as a
    // hotplug and applies the README's line to it then.
    client.run(start_case, [&] {
        desktop.emplace(flat_config);
        session.emplace(client, binding_options(), custom_toggle, false);
        session->follow_wayland(desktop->start_client());
        return pointer_ready(*desktop, *session);
    });
    client.only = only;

    client.run(profile_case, [&] {
        started(session);
        if (!desktop)
            throw failure("no sway");
        const std::string profile = profile_of(*desktop);
        if (profile != "flat")
            throw failure("sway gives " + identifier + " the profile \"" + profile + "\"");
        return identifier + ": accel_profile " + profile;
    });

    for (const phase& row : wayland_phases)
        client.run(row.name, [&] { return started(session).run(row); });

    // sway keeps one lock state for the seat's keyboards and sets their
    // lights from it through libinput, which writes EV_LED to the daemon's
    // node; the daemon hands it on to the keyboard, which sway leaves
    // closed (sway.conf).
    client.run(caps_case, [&] {
        client_session& daemon = started(session);
        daemon.switch_to(mode::normal);
        client.keyboard.lights_by(after(milliseconds(300))); // what sway set when it came
        std::string account;
        for (const auto& [lit, lock] : {std::pair{1, "Lock"}, std::pair{0, "none"}}) {
            const std::int64_t typed_us = now_us();
            const client_events seen = daemon.type(tap(KEY_CAPSLOCK));
            const expects want = seen_key(KEY_CAPSLOCK, true) + any_modifiers() +
                                 seen_key(KEY_CAPSLOCK, false) +
                                 expects{{std::string("wl_keyboard.modifiers locked ") + lock}};
            if (!matches(seen.wayland, want))
                throw failure("wev was given " + listed(seen.wayland) + ", not " + listed(want));
            const auto lights = client.keyboard.lights_until(LED_CAPSL, lit, after(reply_limit));
            account += std::string(account.empty() ? "" : "; again: ") + "wev " +
                       listed(seen.wayland) + ", the keyboard " + describe_lights(lights, typed_us);
        }
        return account;
    });

    // The same daemon: a second sway meets its device already there.
    // The start runs whenever a case of sway without the line does.
    bool any_plain = false;
    for (const char* name : {plain_start_case, plain_taps_case, plain_held_case})
        any_plain = any_plain || client.selected(name);
    client.only = any_plain ? std::vector<std::string>{} : only;
    const bool plain = client.run(plain_start_case, [&] {
        client_session& daemon = started(session);
        daemon.forget_wayland();
        desktop.reset();
        desktop.emplace(plain_config);
        daemon.follow_wayland(desktop->start_client());
        const std::string account = pointer_ready(*desktop, daemon);
        const std::string profile = profile_of(*desktop);
        if (profile != "adaptive")
            throw failure("sway gives " + identifier + " the profile \"" + profile + "\"");
        return account + "; accel_profile " + profile;
    });
    client.only = only;

    client.run(plain_taps_case, [&] {
        if (!plain)
            throw failure("no sway without the flat line");
        client_session& daemon = started(session);
        daemon.switch_to(mode::mouse);
        // Apart, as a user's presses come: libinput's speed of a motion is
        // its distance over the time since the one before.
        strokes presses;
        for (const auto code :
             std::vector<std::uint16_t>{KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP})
            presses = presses + tap(code) + pause_ms(300);
        return scaled(daemon, presses);
    });

    client.run(plain_held_case, [&] {
        if (!plain)
            throw failure("no sway without the flat line");
        client_session& daemon = started(session);
        daemon.switch_to(mode::mouse);
        return scaled(daemon, held(KEY_RIGHT, 1500));
    });

    client.run(quit_case, [&] { return quit_checked(started(session)); });
}

} // namespace vm
