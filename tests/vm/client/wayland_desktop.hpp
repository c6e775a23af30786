#pragma once
// A Wayland desktop as a handheld runs one: sway, a wlroots compositor, on
// a headless output with its libinput backend and the software renderer;
// seatd, the seat manager that opens the input devices for it; and wev, a
// Wayland client whose one window fills the output and which prints every
// event the compositor gives it. sway refuses to run as root, so it and its
// client run as the user nobody, with a runtime directory of their own.

#include <optional>
#include <string>
#include <vector>

#include "harness/child_process.hpp"

namespace vm {

class wayland_desktop {
public:
    // Starts seatd and sway with the configuration file; returns once sway
    // has made its sockets. Throws a failure that says how far it came.
    explicit wayland_desktop(const std::string& config);
    // Starts wev; returns when its window has the whole output, or throws
    // a failure.
    child_process& start_client();

    // swaymsg with these words: its output. Throws a failure unless sway
    // answers and takes them.
    std::string message(const std::vector<std::string>& words);
    // Puts the pointer at this position of the output (and so of wev's
    // window), as a user's "seat seat0 cursor set" does.
    void warp(int x, int y);

    child_process& client() { return *wev_; } // once started
    // How long sway took to come up, and its client after it: "4.86 s".
    const std::string& start_time() const { return start_time_; }

private:
    child_process seatd_;
    std::optional<child_process> sway_;
    std::string ipc_socket_;
    std::string display_;
    std::optional<child_process> wev_;
    std::string start_time_;
};

// sway's record of the device of this identifier ("0:0:Tavrex_Mouse_Emulator")
// as a pointer, from `swaymsg -t get_inputs -r`: the text of its JSON object;
// empty when sway lists no such pointer.
std::string sway_pointer(wayland_desktop& desktop, const std::string& identifier);
// A string field of such a record: "accel_profile" → "flat".
std::string json_field(const std::string& object, const std::string& name);

} // namespace vm
