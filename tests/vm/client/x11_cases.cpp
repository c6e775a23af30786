// The daemon under an X server: Xorg with the dummy video driver and the
// libinput input driver, which adds the daemon's device through udev as on
// a desktop and applies the package's input-class snippet to it, and the
// pointer's position as a client reads it (xdotool), moving by exactly the
// daemon's steps; and the keyboard's Caps Lock light, which the server sets
// through libinput on the daemon's device.

#include <linux/input.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "boot/boot_probe.hpp"
#include "client_session.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/held_key.hpp"

namespace vm {
namespace {

const std::string xorg = "/usr/bin/Xorg";
const std::string xdotool = "/usr/bin/xdotool";
const std::string xorg_log = "/tmp/Xorg.0.log";
// The test's own server layout (a dummy screen of 4096 × 768, shown through
// a mode of 1024 × 768), put there by
// run_client; the input classes are the system's and the package's.
const std::string dummy_layout = "/opt/tavrex/client/xorg-dummy.conf";
// Where the package installs the snippet, for its Identifier.
const std::string flat_snippet = "/usr/share/X11/xorg.conf.d/50-tavrex-mouse.conf";
// A server start in the emulated VM took 5 s; a busy host makes it longer.
constexpr auto server_limit = std::chrono::seconds(90);
constexpr auto move_limit = std::chrono::seconds(3);

struct position {
    int x;
    int y;
    bool operator==(const position&) const = default;
};

std::string shown(const position& at)
{
    return std::to_string(at.x) + "," + std::to_string(at.y);
}

// "x:512 y:384 screen:0 window:1332"
std::optional<position> pointer()
{
    const command_result location = run_command({xdotool, "getmouselocation"});
    position at{};
    if (location.status != 0 ||
        std::sscanf(location.output.c_str(), "x:%d y:%d", &at.x, &at.y) != 2)
        return std::nullopt;
    return at;
}

position pointer_now()
{
    if (const auto at = pointer())
        return *at;
    throw failure("xdotool getmouselocation failed");
}

// The position once it is `want`, or the last one read at the deadline.
position wait_for_position(const position& want)
{
    position at = pointer_now();
    wait_until(after(move_limit), [&] { return (at = pointer_now()) == want; });
    return at;
}

void warp(const position& to)
{
    run_checked({xdotool, "mousemove", std::to_string(to.x), std::to_string(to.y)});
    if (const position at = wait_for_position(to); !(at == to))
        throw failure("xdotool mousemove left the pointer at " + shown(at) + ", not " + shown(to));
}

std::string file_text(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The Identifier of the installed snippet's InputClass.
std::string snippet_identifier()
{
    const std::string text = file_text(flat_snippet);
    const auto at = text.find("Identifier \"");
    if (at == std::string::npos)
        throw failure(flat_snippet + " is missing or names no Identifier");
    const auto begin = at + 12;
    return text.substr(begin, text.find('"', begin) - begin);
}

// Waits until the server's log holds every line part, each after the one
// before it and all after `from`; throws a failure naming the first missing.
void wait_for_log(const std::vector<std::string>& parts, const std::string& from)
{
    std::string missing;
    wait_until(after(reply_limit), [&] {
        const std::string log = file_text(xorg_log);
        auto at = log.find(from);
        missing = at == std::string::npos ? from : "";
        for (const auto& part : parts) {
            if (!missing.empty())
                break;
            at = log.find(part, at);
            if (at == std::string::npos)
                missing = part;
        }
        return missing.empty();
    });
    if (!missing.empty())
        throw failure("the X server's log has no \"" + missing + "\"");
}

// The device's own x steps from libinput's motions, all to the right.
std::vector<int> right_steps(const std::vector<std::string>& events)
{
    std::vector<int> steps;
    for (const auto& event : events) {
        double dx = 0;
        double dy = 0;
        if (std::sscanf(event.c_str(), "POINTER_MOTION x+ (%lf/%lf)", &dx, &dy) != 2 || dy != 0)
            throw failure("libinput reported " + event + " for a held right arrow");
        steps.push_back(static_cast<int>(dx));
    }
    return steps;
}

const char* const start_case =
    "x11: the X server starts on the dummy video driver and adds the device through udev";
const char* const profile_case =
    "x11: the server gives the device the flat acceleration profile of the package's snippet";
const char* const press_case = "x11: each arrow press moves the pointer exactly 3";
const char* const held_case = "x11: a held arrow moves the pointer by the daemon's own steps";
const char* const caps_case =
    "x11: Caps Lock typed under X lights the keyboard's, through libinput and the daemon";
const char* const quit_case = "x11: the quit chord removes the device from the server";

} // namespace

void x11_cases(client_context& client)
{
    bool any = false;
    for (const char* name : {start_case, profile_case, press_case, held_case, caps_case, quit_case})
        any = any || client.selected(name);
    if (!any)
        return;
    setenv("DISPLAY", ":0", 1);
    std::optional<child_process> server;
    std::optional<client_session> session;
    std::string added;

    const auto only = std::exchange(client.only, {});
    client.run(start_case, [&] {
        const auto started_at = steady::now();
        server.emplace(xorg,
                       std::vector<std::string>{":0", "-config", dummy_layout, "-noreset",
                                                "-nolisten", "tcp", "-logfile", xorg_log, "vt1",
                                                "-novtswitch"},
                       capture::file);
        std::optional<position> at;
        wait_until(after(server_limit), [&] {
            at = pointer();
            return at || (server->wait_exit(steady::now()), !server->running());
        });
        if (!at)
            throw failure("no X server answered (" + server->how_it_ended() +
                          "): " + quoted(server->out()));
        const std::string up = seconds_since(started_at);
        session.emplace(client, std::vector<std::string>{}, KEY_OPTION, false);
        added =
            "config/udev: Adding input device " + daemon_device_name + " (" + session->node() + ")";
        wait_for_log({"XINPUT: Adding extended input device \"" + daemon_device_name + "\""},
                     added);
        return "up in " + up + ", the pointer at " + shown(*at) + "; " + added;
    });
    client.only = only;

    client.run(profile_case, [&] {
        started(session);
        const std::string identifier = snippet_identifier();
        wait_for_log({daemon_device_name + ": Applying InputClass \"" + identifier + "\"",
                      "Option \"AccelProfile\" \"flat\""},
                     added);
        return "InputClass \"" + identifier + "\", Option \"AccelProfile\" \"flat\"";
    });

    client.run(press_case, [&] {
        client_session& daemon = started(session);
        position at{100, 300};
        warp(at);
        daemon.switch_to(mode::mouse);
        std::string positions = shown(at);
        const std::pair<std::uint16_t, position> presses[] = {{KEY_RIGHT, {3, 0}},
                                                              {KEY_RIGHT, {3, 0}},
                                                              {KEY_DOWN, {0, 3}},
                                                              {KEY_LEFT, {-3, 0}},
                                                              {KEY_UP, {0, -3}}};
        for (const auto& [code, step] : presses) {
            daemon.type(tap(code));
            const position want{at.x + step.x, at.y + step.y};
            at = wait_for_position(want);
            positions += " → " + shown(at);
            if (!(at == want))
                throw failure("the pointer went " + positions + ", not to " + shown(want));
        }
        return positions;
    });

    client.run(held_case, [&] {
        client_session& daemon = started(session);
        const position start{100, 300};
        warp(start);
        daemon.switch_to(mode::mouse);
        std::vector<position> samples;
        {
            const key_held arrow(client.keyboard, KEY_RIGHT);
            const deadline release_at = after(milliseconds(1200));
            while (steady::now() < release_at)
                samples.push_back(pointer_now());
        }
        const std::vector<int> steps = right_steps(daemon.type({}).libinput);
        std::set<int> reached = {start.x};
        int sum = start.x;
        for (const int step : steps)
            reached.insert(sum += step);
        samples.push_back(wait_for_position({sum, start.y}));

        // Each position once, in the order the pointer took them.
        std::string positions;
        std::optional<position> last;
        bool each_reached = true;
        for (const position& at : samples) {
            if (!last || !(*last == at))
                positions += " " + shown(at);
            last = at;
            each_reached = each_reached && at.y == start.y && reached.count(at.x);
        }
        std::vector<std::string> step_names;
        for (const int step : steps)
            step_names.push_back(std::to_string(step));
        const std::string account = "steps " + listed(step_names) + ", positions" + positions;
        if (steps.empty() || steps.front() != 3 ||
            *std::max_element(steps.begin(), steps.end()) <= 3)
            throw failure("the daemon's steps did not grow from 3: " + account);
        if (!each_reached || !(samples.back() == position{sum, start.y}))
            throw failure("the pointer was not always where the steps lead: " + account);
        return account;
    });

    // The server holds the console's keyboard off (vt1), so the light comes
    // from its own lock: xf86-input-libinput hands it to libinput, which
    // writes EV_LED to the daemon's node, and the daemon to the keyboard.
    client.run(caps_case, [&] {
        client_session& daemon = started(session);
        daemon.switch_to(mode::normal);
        client.keyboard.lights_by(after(milliseconds(300))); // what the server set at its start
        const std::int64_t typed_us = now_us();
        daemon.type(tap(KEY_CAPSLOCK));
        const auto on = client.keyboard.lights_until(LED_CAPSL, 1, after(reply_limit));
        const std::int64_t again_us = now_us();
        daemon.type(tap(KEY_CAPSLOCK));
        const auto off = client.keyboard.lights_until(LED_CAPSL, 0, after(reply_limit));
        return "Caps Lock typed, then " + describe_lights(on, typed_us) + "; typed again, then " +
               describe_lights(off, again_us);
    });

    client.run(quit_case, [&] {
        const std::string account = quit_checked(started(session));
        wait_for_log({"config/udev: removing device " + daemon_device_name}, added);
        return account;
    });
}

} // namespace vm
