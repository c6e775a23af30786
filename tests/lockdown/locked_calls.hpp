#pragma once
// Calls made after the daemon's lockdown, each in a child process of its
// own that first locks itself down with the product's lock_down (dropping
// to the unprivileged user where it runs as root, as the daemon does).

#include <string>
#include <vector>

namespace lockdown_test {

// What the call is given: a pipe that holds one byte, made before the
// lockdown, as the daemon's handles are.
struct call_handles {
    int read_end;
    int write_end;
};

struct call_row {
    const char* name;
    // Makes the call; returns 0 when it gave what an allowed call must
    // (a forbidden one is never meant to return).
    int (*make)(const call_handles& handles);
};

// Calls that the running daemon never makes: each must kill its child by
// SIGSYS. openat, socket, execve, ptrace, kill, clock_gettime, mmap (mmap2
// on 32-bit), an ioctl with another request; on 32-bit clock_gettime64;
// on x86-64 an x32 call.
const std::vector<call_row>& forbidden_calls();

// Calls that the running daemon makes: each must return as it would
// without the filter, and the child then ends with status 0.
const std::vector<call_row>& allowed_calls();

// Runs the row in a locked-down child and says how the child ended:
// "killed by SIGSYS", "exit status 0", "exit status 3" (lock_down failed;
// its message is on standard error), "exit status 4" (the call returned
// something else than it should), "still running after 5 s" (then killed).
std::string run_locked(const call_row& row);

// Whether this kernel installs seccomp filters: qemu's user-mode emulation,
// for one, refuses them (EINVAL), and lock_down then goes on without.
bool seccomp_filters_work();

} // namespace lockdown_test
