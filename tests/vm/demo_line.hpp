#pragma once
// What the daemon's command line means for the demo. The line is read by the
// daemon's own parser (load_settings), so the demo takes exactly the words
// the daemon takes and refuses the others with the daemon's own usage error;
// what it set in emulator_settings and emulator_bindings then says which
// keys the demo's keyboard needs and which keys the session plays.

#include <cstdint>
#include <string>
#include <vector>

#include "daemon/settings.hpp"
#include "harness/source_keyboard.hpp"

namespace vm {

// Reads the daemon's options, argv[1] on (argv[0] is not read, as the
// daemon's own name is not), into `line`. A faulty line: writes the daemon's
// usage error on standard error and returns 2, as the daemon does. A line
// the session cannot show: writes why and returns 1. Otherwise returns 0.
int read_demo_line(int argc, char** argv, command_line& line);

// The demo's keyboard, made through uinput_path under a name of its own:
// the codes 1 to 255 of a full keyboard, KEY_OPTION where the toggle, the
// hold key or a binding is KEY_OPTION (the device's own keyboard; a PC's
// has none), every other key above 255 that the line names, the LED of
// --mode-led, and the kernel's autorepeat where a negative rate leaves a
// held arrow to the keyboard's own. A key:NAME target is the daemon's
// device's code, not the keyboard's.
source_keyboard demo_keyboard(const std::string& uinput_path);

// "codes 1 to 255, KEY_OPTION and the LED LED_SCROLLL", for the log.
std::string describe_demo_keyboard();

// The keys that --bind gave a mouse-mode action, buttons first, then keys
// sent as keys, then the pointer's and the wheel's, drag, double-click and
// slow; where the line binds none, KEY_STOPCD, the left button of the
// built-in table.
std::vector<std::uint16_t> played_keys();

// The key that moves the pointer in mouse mode for the session's held
// arrow: the first arrow (right, down, left, up) that still does, or else
// the first key whose binding is one direction of motion; 0 where none is.
std::uint16_t moving_key();

// The command line's word for a mouse-mode binding: "left-button", "up",
// "scroll-down", "key:KEY_F1", "self" and so on.
std::string binding_word(std::uint16_t code, std::uint16_t binding);

} // namespace vm
