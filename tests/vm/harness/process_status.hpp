#pragma once
// What the kernel shows of a running process in /proc/<pid>/status: its
// ids, capabilities and seccomp state, as every init's case and the suite
// look at the daemon's lockdown.

#include <sys/types.h>

#include <string>

namespace vm {

// "Seccomp" → "2", from /proc/<pid>/status; "" when there is no such line.
std::string status_field(pid_t pid, const std::string& field);

// How the daemon's ids must look once it runs.
enum class ids_after_start {
    // Started with capabilities (root by hand, or from an init script):
    // user, group and every saved id the unprivileged one, no groups.
    dropped,
    // Started as root with no capability at all (the systemd units): the
    // ids stay, and the bounding set must be empty.
    kept_without_capabilities,
};

// Throws a failure unless the daemon is locked down: NoNewPrivs 1,
// Seccomp 2, no effective or permitted capability, the ids as `ids` says
// and, where they were dropped, /proc/<pid>/status owned by root (the
// process is not dumpable). Returns the lines it looked at, as a case's detail.
std::string expect_locked_down(pid_t pid, ids_after_start ids);

} // namespace vm
