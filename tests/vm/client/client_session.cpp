#include "client_session.hpp"

#include <filesystem>
#include <thread>

#include "common/names.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/held_key.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

const std::string evtest_path = "/usr/bin/evtest";

std::string libinput_released(std::uint16_t code)
{
    return key_seen(code, false).front().text;
}
std::string evtest_released(std::uint16_t code)
{
    return kernel(EV_KEY, code, 0).front().text;
}

// The marker's press and release end what a phase brought.
std::vector<std::string> without_marker(std::vector<std::string> events, const std::string& press)
{
    events.pop_back();
    if (!events.empty() && events.back() == press)
        events.pop_back();
    return events;
}

std::vector<std::string> daemon_args(const client_context& client,
                                     const std::vector<std::string>& options)
{
    std::vector<std::string> args{"--keyboard", client.keyboard.node()};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

} // namespace

client_session::client_session(client_context& client, const std::vector<std::string>& options,
                               std::uint16_t toggle_key, bool with_evtest)
    : client_(client), toggle_key_(toggle_key),
      libinput_(reader_program::libinput, client.libinput),
      daemon_(client.keyboard, client.daemon, daemon_args(client, options),
              readiness::keyboard_open, nullptr, client.keyboard.node()),
      event_(daemon_.event())
{
    libinput_.follow(event_);
    added_ = libinput_.take_through("DEVICE_ADDED", after(start_limit)).back();

    if (with_evtest) {
        if (!wait_until(after(start_limit), [&] { return std::filesystem::exists(node()); }))
            throw failure("no node " + node());
        evtest_process_.emplace(evtest_path, std::vector<std::string>{node()});
        if (!evtest_process_->wait_for_output("(interrupt to exit)", after(start_limit)))
            throw failure("evtest did not start on " + node() + ": " +
                          quoted(evtest_process_->out() + evtest_process_->err()));
        evtest_header_ = evtest_process_->out();
        evtest_.emplace(reader_program::evtest, *evtest_process_);
    }

    // The daemon grabs the keyboard only once no key is down; until then a
    // marker goes to the keyboard's own readers, not to the daemon's device.
    // The markers it answers, and the sync key after them, reach libinput
    // and evtest too: everything before the sync key's release belongs to
    // the start-up.
    daemon_.wait_until_answering();
    libinput_.take_through(libinput_released(sync_key), after(reply_limit));
    if (evtest_)
        evtest_->take_through(evtest_released(sync_key), after(reply_limit));
}

client_events client_session::type(const strokes& typing)
{
    for (const stroke& s : typing.each) {
        if (s.sent.empty())
            std::this_thread::sleep_for(milliseconds(s.ms));
        else
            client_.keyboard.send(s.sent);
    }
    // libinput sends a button's release that came within its debounce time
    // (25 ms) of the press only when that time is up: a stalled daemon may
    // write a click's two records together. The pause lets it out before
    // the marker.
    std::this_thread::sleep_for(milliseconds(60));
    client_.keyboard.tap(marker_key);
    client_events seen;
    seen.libinput =
        without_marker(libinput_.take_through(libinput_released(marker_key), after(reply_limit)),
                       key_seen(marker_key, true).front().text);
    if (evtest_)
        seen.evtest =
            without_marker(evtest_->take_through(evtest_released(marker_key), after(reply_limit)),
                           kernel(EV_KEY, marker_key, 1).front().text);
    if (wayland_)
        seen.wayland = without_marker(
            wayland_->take_through(wayland_keys({marker_key}).back().text, after(reply_limit)),
            wayland_keys({marker_key}).front().text);
    return seen;
}

void client_session::switch_to(mode wanted)
{
    if (mode_ == wanted)
        return;
    type(tap(toggle_key_));
    mode_ = wanted;
}

void client_session::follow_wayland(child_process& client)
{
    wayland_.emplace(reader_program::wev, client);
}

std::string client_session::run(const phase& row)
{
    switch_to(row.needs);
    const client_events seen = type(row.typing);
    // The toggle counts whatever the readers saw of it.
    if (row.toggles == toggle::yes)
        mode_ = mode_ == mode::normal ? mode::mouse : mode::normal;
    std::string wrong;
    if (!matches(seen.libinput, row.libinput))
        wrong = "libinput reported " + listed(seen.libinput) + ", not " + listed(row.libinput);
    if (row.evtest && !matches(seen.evtest, *row.evtest))
        wrong += (wrong.empty() ? "" : "; ") + std::string("evtest read ") + listed(seen.evtest) +
                 ", not " + listed(*row.evtest);
    if (row.wayland && !wayland_)
        wrong += (wrong.empty() ? "" : "; ") + std::string("no Wayland client reads the device");
    else if (row.wayland && !matches(seen.wayland, *row.wayland))
        wrong += (wrong.empty() ? "" : "; ") + std::string("wev was given ") +
                 listed(seen.wayland) + ", not " + listed(*row.wayland);
    if (!wrong.empty())
        throw failure(wrong);
    return "libinput " + listed(seen.libinput) +
           (row.evtest ? "; evtest " + listed(seen.evtest) : "") +
           (row.wayland ? "; wev " + listed(seen.wayland) : "");
}

client_events client_session::quit()
{
    // Released however the quit goes: a key left down would swallow the
    // next group's press of it.
    const key_held ctrl(client_.keyboard, KEY_LEFTCTRL);
    const key_held toggle(client_.keyboard, toggle_key_);
    client_events seen;
    seen.libinput = libinput_.take_through("DEVICE_REMOVED", after(reply_limit));
    if (evtest_)
        seen.evtest = evtest_->take_to_end(after(reply_limit));
    // The compositor tells its clients when the seat has lost the pointer.
    if (wayland_)
        seen.wayland = wayland_->take_through("wl_seat.capabilities", after(reply_limit));
    const bool ended = daemon().wait_exit(after(start_limit));
    if (!ended)
        throw failure("the device went, but the daemon still runs (" + daemon().state() + ")");
    return seen;
}

bool any_selected(const case_runner& runner, const std::vector<const char*>& names,
                  const std::vector<phase>& rows)
{
    for (const char* name : names)
        if (runner.selected(name))
            return true;
    for (const phase& row : rows)
        if (runner.selected(row.name))
            return true;
    return false;
}

client_session& started(std::optional<client_session>& session)
{
    if (!session)
        throw failure("no daemon: the group's first case could not start it");
    return *session;
}

std::string quit_checked(client_session& session)
{
    const client_events seen = session.quit();
    // The kernel releases every key still down when the device goes
    // (input_dev_release_keys()), so a reader is left with none.
    const expects libinput =
        key_seen(KEY_LEFTCTRL, true) + key_seen(KEY_LEFTCTRL, false) + expects{{"DEVICE_REMOVED"}};
    const expects evtest = kernel(EV_KEY, KEY_LEFTCTRL, 1) + kernel(EV_KEY, KEY_LEFTCTRL, 0);
    std::string wrong;
    if (!matches(seen.libinput, libinput))
        wrong = "libinput reported " + listed(seen.libinput) + ", not " + listed(libinput);
    if (session.with_evtest() && !matches(seen.evtest, evtest))
        wrong += (wrong.empty() ? "" : "; ") + std::string("evtest read ") + listed(seen.evtest) +
                 ", not " + listed(evtest);
    // The keyboard that the daemon grabbed stays: the seat keeps a keyboard.
    const expects wayland = {{"wl_keyboard.key " + key_name(KEY_LEFTCTRL) + " pressed"},
                             {"", true, expect::count::any},
                             {"wl_seat.capabilities keyboard"}};
    if (session.with_wayland() && !matches(seen.wayland, wayland))
        wrong += (wrong.empty() ? "" : "; ") + std::string("wev was given ") +
                 listed(seen.wayland) + ", not " + listed(wayland);
    child_process& daemon = session.daemon();
    if (daemon.exit_status() != 0 || !daemon.out().empty() || !daemon.err().empty())
        wrong += (wrong.empty() ? "" : "; ") + std::string("the daemon ended with ") +
                 daemon.how_it_ended() + ", stdout " + quoted(daemon.out()) + ", stderr " +
                 quoted(daemon.err());
    if (!wrong.empty())
        throw failure(wrong);
    return "libinput " + listed(seen.libinput) +
           (session.with_wayland() ? "; wev " + listed(seen.wayland) : "") + "; " +
           daemon.how_it_ended();
}

} // namespace vm
