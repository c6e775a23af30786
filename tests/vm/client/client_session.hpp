#pragma once
// One daemon under the clients: started against the level's keyboard with
// the options of its group by the harness's own start (daemon_fixture),
// followed by libinput from before its device appears, by evtest once it is
// there and by a compositor's Wayland client where a group runs one; ready
// once a key typed on the keyboard comes back through the device, and
// libinput and evtest have reported all of the start-up. Every phase typed
// into it ends with a marker key, so that what the readers reported for the
// phase is known to be all of it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client_level.hpp"
#include "event_log.hpp"
#include "harness/daemon_fixture.hpp"
#include "phase_table.hpp"

namespace vm {

// The events each reader reported.
struct client_events {
    std::vector<std::string> libinput;
    std::vector<std::string> evtest;
    std::vector<std::string> wayland;
};

class client_session {
public:
    // Starts the daemon with `options` and --keyboard for the level's
    // keyboard; throws a failure that says how far it came. `toggle_key`
    // is the key that the options make the toggle.
    client_session(client_context& client, const std::vector<std::string>& options,
                   std::uint16_t toggle_key, bool with_evtest = true);

    // Types the strokes, then the marker, and returns what each reader
    // reported before the marker.
    client_events type(const strokes& typing);
    // Runs the row: the mode it needs first, then its typing; throws a
    // failure that shows both sides unless each reader reported what the
    // row expects. Returns a short account for the case's line.
    std::string run(const phase& row);

    // The quit chord, held until the device is gone, then released: what
    // the readers saw to the end. Throws a failure unless the device went
    // and the daemon ended.
    client_events quit();
    child_process& daemon() { return daemon_.process(); }

    const std::string& event() const { return event_; } // "event1"
    std::string node() const { return "/dev/input/" + event_; }
    // libinput's DEVICE_ADDED event, with its columns.
    const std::string& added() const { return added_; }
    // What evtest printed before its first event: the identity and the
    // capabilities.
    const std::string& evtest_header() const { return evtest_header_; }
    bool with_evtest() const { return evtest_.has_value(); }
    // Taps the toggle when the daemon is in the other mode.
    void switch_to(mode wanted);

    // A Wayland client (wev) of a compositor that reads the device, from
    // what it prints after now until forget_wayland(): each phase's events
    // hold what it was given, which must be what the row's `wayland` says.
    // Started once the daemon's device is there: wev asks the seat for its
    // keyboard again whenever the seat's capabilities change, and then
    // prints every key once for each.
    void follow_wayland(child_process& client);
    void forget_wayland() { wayland_.reset(); }
    bool with_wayland() const { return wayland_.has_value(); }

private:
    client_context& client_;
    std::uint16_t toggle_key_;
    event_log libinput_; // before the daemon: it must see the device come
    daemon_fixture daemon_;
    std::string event_;
    std::string added_;
    std::optional<child_process> evtest_process_;
    std::optional<event_log> evtest_;
    std::string evtest_header_;
    std::optional<event_log> wayland_;
    mode mode_ = mode::normal;
};

// Whether the filter selects a case of a group: one of the named ones or
// one of its rows.
bool any_selected(const case_runner& runner, const std::vector<const char*>& names,
                  const std::vector<phase>& rows);

// The session of a group, or a failure when the group's first case could
// not start it.
client_session& started(std::optional<client_session>& session);

// The quit chord as every group ends: left Ctrl pressed and released for
// each reader, libinput's DEVICE_REMOVED, and the daemon's end with status
// 0 and no output; throws a failure that says what differed. Returns the
// account for the case's line.
std::string quit_checked(client_session& session);

} // namespace vm
