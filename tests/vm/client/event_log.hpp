#pragma once
// What a reader program printed about the daemon's device, as one line per
// event in words of our own, so that a row of expectations reads the same
// whatever the program's columns and time stamps:
//
//   libinput debug-events         KEYBOARD_KEY KEY_A pressed
//                                 POINTER_BUTTON BTN_LEFT released
//                                 POINTER_MOTION x+ (+3.00/+0.00)  (direction as
//                                   moved, then the device's own deltas)
//                                 POINTER_SCROLL_WHEEL up 120
//                                 POINTER_SCROLL_CONTINUOUS right 3.00 / stop
//                                 DEVICE_ADDED <its columns> / DEVICE_REMOVED
//                                 message: <a line of libinput's own>
//   evtest                        EV_KEY KEY_A 1, EV_REL REL_X 3 (no SYN_REPORT)
//   wev (a Wayland client)        wl_keyboard.key KEY_A pressed
//                                 wl_keyboard.modifiers locked Lock (or none)
//                                 wl_pointer.enter to 100.00,300.00
//                                 wl_pointer.motion x+ (+3.00/+0.00) to 103.00,300.00
//                                   (the step from the position before; the
//                                   first position alone)
//                                 wl_pointer.button BTN_LEFT pressed
//                                 wl_pointer.axis_source wheel
//                                 wl_pointer.axis_discrete vertical -1
//                                 wl_pointer.axis vertical -15.00
//                                 wl_pointer.leave, wl_seat.capabilities keyboard
//
// A log reads one device (the evdev node "event5") from the point in the
// program's output where it was made, so that an earlier device of the same
// node number is left behind. A Wayland client sees the compositor's one
// seat, whatever device its events came from.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness/child_process.hpp"

namespace vm {

enum class reader_program { libinput, evtest, wev };

// One line of the program's output as an event of the device, or nothing
// for a line about another device or none.
std::optional<std::string> libinput_event(const std::string& line, const std::string& event);
std::optional<std::string> evtest_event(const std::string& line);
// The pointer's positions are "to X,Y" here: the log makes them steps.
std::optional<std::string> wev_event(const std::string& line);

class event_log {
public:
    // Reads the device `event` (libinput's column; evtest reads one device
    // anyway) from what the program prints after now.
    event_log(reader_program program, child_process& process, const std::string& event = "");
    // The device to read, once the node is known: for libinput, whose log
    // must begin before the device is added.
    void follow(const std::string& event) { event_ = event; }

    // The events up to the first that begins with `until`, which is taken
    // too and returned last; nothing at the deadline, when every event that
    // came stays for the next call.
    std::optional<std::vector<std::string>> wait_through(const std::string& until, deadline end);
    // The same, throwing a failure at the deadline that shows what came.
    std::vector<std::string> take_through(const std::string& until, deadline end);
    // Every event until the program ends; throws a failure at the deadline.
    std::vector<std::string> take_to_end(deadline end);

    child_process& process() { return process_; }

private:
    // Complete lines that came since the last call, as events.
    std::vector<std::string> take_new_lines();
    // A Wayland client's position as the step from the one before.
    std::string with_step(const std::string& event);

    reader_program program_;
    child_process& process_;
    std::string event_;
    std::size_t read_up_to_;
    std::vector<std::string> pending_;
    std::optional<std::pair<double, double>> pointer_; // wev's last position
};

// The event types and codes that evtest's header lists: EV_REL → {REL_X,
// REL_Y}.
std::map<int, std::set<int>> evtest_capabilities(const std::string& header);

// "[KEYBOARD_KEY KEY_A pressed, ...]", or "nothing"; a run of one event is
// written once with its count.
std::string listed(const std::vector<std::string>& events);

// A motion as the log writes it: the direction of (dx, dy) ("x+y-", or
// "still") and the deltas shown: "x+ (+3.00/+0.00)".
std::string motion_words(double dx, double dy, double shown_x, double shown_y);

} // namespace vm
