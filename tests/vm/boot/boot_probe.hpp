#pragma once
// What the boot cases look at from outside a daemon that an init started:
// its process, the nodes it holds, its virtual device, and the commands
// that the init offers (systemctl, the init script).

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "harness/child_process.hpp"
#include "harness/deadline.hpp"
#include "harness/failure.hpp"
#include "harness/process_status.hpp"
#include "harness/source_keyboard.hpp"

namespace vm {

// The boot cases' keyboards (boot_keyboard_a and boot_keyboard_b of
// harness/keyboard_kinds.hpp), made through the kernel's /dev/uinput (the
// install's /dev/input/uinput link is not taken for granted). The first is
// event0, the plain unit's and the init script's default; the second gets a
// path of its own from a link, as by-id or by-path would give it.
inline constexpr const char* kernel_uinput = "/dev/uinput";
inline const std::string second_keyboard_path = "/dev/input/tavrex-boot-keyboard";

struct command_result {
    int status;         // the exit status
    std::string output; // standard output and error together
};
// How long an init's own command may take. `systemctl enable` reloads the
// manager, which reads every unit of the host's tree again: under software
// emulation on a busy host that took more than 20 s. The limit only stops
// a hung command; what a case checks has bounds of its own.
inline constexpr auto command_limit = std::chrono::seconds(60);

// Runs a program (a full path) and waits for it alone: a daemon that it
// starts in the background keeps none of its output open. Throws a failure
// unless it exits within the command limit.
command_result run_command(const std::vector<std::string>& argv);
// The same, throwing a failure unless it exits 0; returns its output
// without the last line end.
std::string run_checked(const std::vector<std::string>& argv);

// Running: not ended, nor ended and waiting to be reaped.
bool alive(pid_t pid);
// Its arguments as the kernel holds them (/proc/<pid>/cmdline), the
// program first; empty once it has ended.
std::vector<std::string> arguments_of(pid_t pid);
// "a b c"
std::string joined(const std::vector<std::string>& words);

// Whether a grab of the node by someone else fails with EBUSY; a grab that
// succeeds is released at once.
bool grabbed(const std::string& node);

// Stops the daemon `pid` with the init's `stop` command and checks what
// it must leave: the command exits 0, the daemon ends, its virtual device
// goes, `keyboard` is free to grab and the init's `status` command exits 3.
// Returns what it saw; throws a failure otherwise.
std::string stop_and_check(pid_t pid, const std::string& keyboard,
                           const std::vector<std::string>& stop,
                           const std::vector<std::string>& status);

// A second keyboard at a path of its own (a link, as by-id or by-path
// would give it), named by a line KEYBOARD=PATH in the init's `settings`
// file beside OPTIONS="--toggle  compose 50": the init's `start` must start
// a daemon (`daemon_for` finds the one that holds a node) that holds it and
// not event0, with the arguments "--keyboard=PATH --toggle compose 50",
// whose keys flow and which grabbed it; then stop_and_check. The file is removed again.
// Returns what it saw; throws a failure otherwise.
std::string keyboard_from_settings(const std::string& settings,
                                   const std::vector<std::string>& start,
                                   const std::vector<std::string>& stop,
                                   const std::vector<std::string>& status,
                                   pid_t (*daemon_for)(const std::string& keyboard));

// Waits for the daemon's virtual device, taps the marker key on the
// keyboard until the device answers, then taps each key of `taps` in turn;
// throws a failure unless the device reports `want` for them, and returns
// the device's node ("event1").
std::string taps_give(source_keyboard& keyboard, const std::vector<std::uint16_t>& taps,
                      const std::vector<report>& want);
// The same for a letter, which must come through as itself: "KEY_A
// through event1".
std::string keys_flow(source_keyboard& keyboard);

// "2.04 s"
std::string seconds_since(steady::time_point start);

} // namespace vm
