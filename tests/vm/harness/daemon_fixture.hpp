#pragma once
// The daemon run: the daemon started as a user starts it, against the
// suite's source keyboard, ready once it answers a key, with a reader on the
// virtual device it registered; and what it must leave behind when it ends.

#include <memory>
#include <string>
#include <vector>

#include "harness/child_process.hpp"
#include "harness/event_reader.hpp"
#include "harness/source_keyboard.hpp"

namespace vm {

inline const std::string daemon_device_name = "Tavrex Mouse Emulator";
inline constexpr const char* keyboard_node = "/dev/input/event0";

// Generous for a loaded machine emulating the VM in software.
inline constexpr auto start_limit = std::chrono::seconds(20);
inline constexpr auto reply_limit = std::chrono::seconds(10);

// A key that every mode passes unchanged and no case uses: once its release
// comes back, the daemon has handled everything sent before it.
inline constexpr int marker_key = KEY_F12;
// Sent once after the first answer to a marker: everything before its
// release belongs to the start-up.
inline constexpr int sync_key = KEY_F11;

enum class readiness {
    answering,     // the daemon's loop has answered a key
    keyboard_open, // the daemon holds the keyboard open; its loop may not run yet
};

class daemon_fixture {
public:
    // Starts the daemon with args once no device of its name is left from an
    // earlier case, and waits for its virtual device and until it is ready;
    // throws a failure. Started beside an instance that runs, it does not
    // wait for that one's device to go, and takes the other device of the
    // name as its own. keyboard_path is the keyboard node that args make the
    // daemon open; a link there counts as the node it names, as /proc shows
    // the daemon's handle by the node.
    daemon_fixture(source_keyboard& keyboard, const std::string& daemon,
                   const std::vector<std::string>& args,
                   readiness ready_when = readiness::answering,
                   const daemon_fixture* beside = nullptr,
                   const std::string& keyboard_path = keyboard_node);

    // Taps the marker until the daemon answers; returns every other report
    // that came meanwhile.
    std::vector<report> wait_until_answering();

    // Sends each packet, then the marker, and returns every report before the
    // marker's: all that the daemon made of the packets.
    std::vector<report> round_trip(const packets& sent);
    // The same, with the kernel's time stamps.
    std::vector<timed_report> timed_round_trip(const packets& sent);

    // The key that args made the toggle with --toggle (KEY_OPTION until
    // then): toggle_mouse_mode and quit press it.
    void set_toggle(int code) { toggle_ = code; }

    // Taps the toggle key; throws unless a reader saw nothing of it.
    void toggle_mouse_mode();
    // The same from normal mode, where a case begins.
    void enter_mouse_mode() { toggle_mouse_mode(); }

    // The quit chord (left Ctrl, then the toggle key, in one packet), then
    // waits for the device to go and the daemon to end with status 0 and no
    // output; throws a failure otherwise. The reports that came before the
    // device went are returned.
    std::vector<timed_report> quit();
    // The same with a packet of the case's own that holds the chord.
    std::vector<timed_report> quit(const packet& chord);

    event_reader& reader() { return *reader_; }
    child_process& process() { return process_; }
    const std::string& event() const { return event_; }

private:
    source_keyboard& keyboard_;
    child_process process_;
    std::string event_;
    std::unique_ptr<event_reader> reader_;
    int toggle_ = KEY_OPTION;
};

// Points the two nodes the daemon opens, "/dev/input/event0" and
// "/dev/input/uinput", at the suite's keyboard and the uinput device.
void make_daemon_nodes(const source_keyboard& keyboard);

// Taps the marker on the keyboard until the daemon whose device the reader
// reads answers it, then the sync key once; returns every other report that
// came meanwhile, so that nothing of the start-up is left queued. Throws a
// failure at the start limit, or when the sync key never comes back.
std::vector<report> wait_for_answer(source_keyboard& keyboard, event_reader& reader);

// Reads the daemon's device until the daemon sleeps in its read: it then
// has read all the keyboard kept for it, and what it made of that is here,
// so a marker sent now finds its ring empty. Throws a failure when the
// daemon is not back in its read within the reply limit.
std::vector<report> settle(daemon_fixture& daemon);

// The codes down on the daemon's device, as a desktop reads them
// (EVIOCGKEY on the reader's handle); throws a failure when it cannot.
std::vector<int> keys_down(daemon_fixture& daemon);
// "KEY_A KEY_LEFTSHIFT", or "none".
std::string key_names(const std::vector<int>& codes);

// Throws a failure naming both sides unless got equals want.
void expect_reports(const std::vector<report>& got, const std::vector<report>& want);

// What every way of ending must leave: throws a failure unless no device of
// the daemon's name is left, neither as an evdev node nor in the input
// core's list, and a new reader of the source keyboard gets a key tapped on
// it. The daemon must have ended.
void expect_nothing_left(source_keyboard& keyboard);

} // namespace vm
