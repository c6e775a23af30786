#pragma once

// What the daemon gives up once start-up is over: the device exists, the
// keyboard is open and grabbed, and nothing is left to open. From then on
// it reads, writes and waits on the handles it holds, reads the keyboard's
// key state, destroys its device, closes and exits; the kernel kills it on
// any other system call.

#include <cstddef>

struct sock_filter;

// The largest filter program that build_lockdown_filter writes.
constexpr size_t lockdown_filter_capacity = 32;

// Writes the system call filter into `program` (room for
// lockdown_filter_capacity instructions) and returns its length. The
// program checks the architecture first (another one, and on x86-64 the
// x32 calls, are killed), then allows read, write, every form of select
// that a C library calls on this architecture, ioctl with EVIOCGKEY of a
// key_set or UI_DEV_DESTROY, close, exit and exit_group, and kills the
// process on anything else (SECCOMP_RET_KILL_PROCESS: it
// ends by SIGSYS). Numbers are the target's <asm/unistd.h>.
size_t build_lockdown_filter(sock_filter* program);

// Locks the process down, in this order: when it holds any capability,
// drops the supplementary groups and sets the real, effective and saved
// group and user to the unprivileged id (65534 unless the build chose
// another), which also clears every capability; marks it not dumpable;
// sets no-new-privileges; installs the filter of build_lockdown_filter.
// A process that holds no capability (started by a user, or as root with
// an empty bounding set, as the systemd units run it) keeps its ids. A
// kernel without no-new-privileges or seccomp filters (EINVAL) skips that
// step silently. Returns 0; on any other failure prints
// "Could not change to user and group ID: reason",
// "Could not set no-new-privileges: reason" or
// "Could not install the system call filter: reason" and returns -1.
int lock_down();
