#pragma once
// What the boot cases look at from outside a daemon that an init started:
// its process, the nodes it holds, its virtual device, and the commands
// that the init offers (systemctl, the init script).

#include <sys/types.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "../deadline.hpp"
#include "../failure.hpp"
#include "boot_keyboard.hpp"

namespace vm {

inline const std::string emulator_name = "Tavrex Mouse Emulator";

// Generous: the VM emulates its processor in software, on a busy host.
inline constexpr auto start_limit = std::chrono::seconds(20);

// Every case line and the closing count.
struct boot_tally {
    int passed = 0;
    int failed = 0;
    template <class body>
    void run(const std::string& name, body&& check)
    {
        try {
            const std::string detail = check();
            ++passed;
            std::printf("ok   %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
        } catch (const std::exception& fault) {
            ++failed;
            std::printf("FAIL %s: %s\n", name.c_str(), fault.what());
        }
        std::fflush(stdout);
    }
};

struct command_result {
    int status;         // the exit status, or 128 + the signal
    std::string output; // standard output and error together
};
// Runs a program (a full path) and waits for it alone: a daemon that it
// starts in the background keeps none of its output open.
command_result run_command(const std::vector<std::string>& argv);
// The same, throwing a failure unless it exits 0; returns its output
// without the last line end.
std::string run_checked(const std::vector<std::string>& argv);

// Whether the process has this node open (a link is followed first).
bool holds(pid_t pid, const std::string& node);
bool alive(pid_t pid);
// "Seccomp" → "2", from /proc/<pid>/status.
std::string status_field(pid_t pid, const std::string& field);

// Whether a grab of the node by someone else fails with EBUSY; a grab that
// succeeds is released at once.
bool grabbed(const std::string& node);

// Taps marker keys on the keyboard until the virtual device answers, then
// a letter, and returns what came of it ("KEY_A through event1"); throws
// a failure unless the letter came through as itself.
std::string keys_flow(boot_keyboard& keyboard);

// "2.04 s"
std::string seconds_since(steady::time_point start);

} // namespace vm
