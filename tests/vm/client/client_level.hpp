#pragma once
// The real-client level: the daemon under the programs of a desktop. In a
// VM whose root is the host's own tree (read-only, under an overlay that
// holds this tree's staged install), udev runs as on a desktop, libinput
// reads every input device through its udev seat as a compositor does,
// evtest reads the daemon's device, and an X server with the dummy video
// driver and the libinput input driver moves its pointer, as does a
// Wayland compositor (sway) for its client (wev). A keyboard that
// looks like a real one (the desktop keyboard of harness/keyboard_kinds.hpp:
// scan codes, lock lights, the kernel's autorepeat) is typed into, and each
// case checks what the clients saw.
//
//   tavrex_vm client [--only NAME]... DAEMON
//
// Exits 0 only when every case that ran passed and at least one ran.

#include <linux/input.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness/case_runner.hpp"
#include "harness/child_process.hpp"
#include "harness/source_keyboard.hpp"

namespace vm {

// Runs the level; argv holds the words after "client". Returns the status.
int client_level(const std::vector<std::string>& args);

struct client_context : case_runner {
    std::string daemon;        // the daemon under test
    source_keyboard& keyboard; // the daemon's keyboard, for the whole run
    child_process& libinput;   // libinput debug-events on the udev seat, for the whole run
};

// The options of a daemon with key bindings: the custom toggle, and KEY_X,
// KEY_C, KEY_Z and KEY_V scrolling up, down, left and right.
inline constexpr std::uint16_t custom_toggle = KEY_COMPOSE;
std::vector<std::string> binding_options();

// The groups, each against a daemon of its own, in this order: the daemon as
// it starts by default, one with key bindings, the X server, and a Wayland
// compositor (with the bindings' daemon).
void default_client_cases(client_context& client);
void binding_client_cases(client_context& client);
void x11_cases(client_context& client);
void wayland_cases(client_context& client);

} // namespace vm
