/*
 * Runs single system calls under the daemon's lockdown and reports how each one ended. The two
 * tables pair a name with a function that makes the call; run_locked prepares the pipe, forks,
 * locks the child down and makes the call there, while the parent turns the wait status into text.
 * The child reports only through its exit status or the signal that killed it. A separate probe
 * installs a trivial filter to learn whether the kernel takes filters at all.
 */
#include "lockdown/locked_calls.hpp"

#include "base/key_set.hpp"
#include "daemon/lockdown.hpp"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/input.h>
#include <linux/seccomp.h>
#include <linux/uinput.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

namespace lockdown_test {
namespace {

// Each call is made straight through syscall(), as the C library makes it,
// so that no vDSO or wrapper stands between it and the filter.
int forbidden_openat(const call_handles&)
{
    return static_cast<int>(syscall(__NR_openat, AT_FDCWD, "/", O_RDONLY | O_CLOEXEC));
}
int forbidden_socket(const call_handles&)
{
    return static_cast<int>(syscall(__NR_socket, AF_UNIX, SOCK_STREAM, 0));
}
int forbidden_execve(const call_handles&)
{
    // The path names no program, so a call that got past the filter would come back with an error
    // instead of replacing the child.
    static char* const none[] = {nullptr};
    return static_cast<int>(syscall(__NR_execve, "/nonexistent", none, none));
}
int forbidden_ptrace(const call_handles&)
{
    return static_cast<int>(syscall(__NR_ptrace, PTRACE_TRACEME, 0, 0, 0));
}
int forbidden_kill(const call_handles&)
{
    // Signal 0 to the own process group: a test of the right to signal.
    return static_cast<int>(syscall(__NR_kill, 0, 0));
}
int forbidden_clock_gettime(const call_handles&)
{
    long words[4] = {};
    return static_cast<int>(syscall(__NR_clock_gettime, CLOCK_MONOTONIC, words));
}
#if !defined(__x86_64__)
int forbidden_clock_gettime64(const call_handles&)
{
    long long words[2] = {};
    return static_cast<int>(syscall(__NR_clock_gettime64, CLOCK_MONOTONIC, words));
}
#endif
int forbidden_mmap(const call_handles&)
{
#if defined(__x86_64__)
    constexpr long call = __NR_mmap;
#else
    constexpr long call = __NR_mmap2;
#endif
    // The result is an address, which may not fit an int on 64-bit, so it is reduced to failed or
    // not before it is returned.
    return syscall(call, 0, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == -1 ? -1 : 0;
}
int forbidden_grab(const call_handles& handles)
{
    return static_cast<int>(syscall(__NR_ioctl, handles.read_end, EVIOCGRAB, 1));
}
int forbidden_key_state_of_another_size(const call_handles& handles)
{
    // An ioctl request number encodes the buffer size, so asking for 8 bytes is a different
    // request from the one allowed_key_state makes with sizeof state.words.
    unsigned char bits[8];
    return static_cast<int>(syscall(__NR_ioctl, handles.read_end, EVIOCGKEY(sizeof bits), bits));
}
#if defined(__x86_64__)
int forbidden_x32_read(const call_handles& handles)
{
    // An x32 call enters like a native x86-64 one and differs by this bit in its number, so the
    // filter has to tell it apart by number from the read that is allowed.
    char byte = 0;
    return static_cast<int>(syscall(__X32_SYSCALL_BIT | __NR_read, handles.read_end, &byte, 1));
}
#endif

int allowed_read(const call_handles& handles)
{
    // The byte is the 'x' that run_locked wrote before the fork, so this read finds data and does
    // not block.
    char byte = 0;
    return read(handles.read_end, &byte, 1) == 1 && byte == 'x' ? 0 : -1;
}
int allowed_write(const call_handles& handles)
{
    return write(handles.write_end, "y", 1) == 1 ? 0 : -1;
}
// The waiting byte makes the read end ready at once, so select returns 1 with either kind of
// limit. With a null limit and an empty pipe it would block until wait_for gave up on the child.
int select_readable(const call_handles& handles, timeval* limit)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(handles.read_end, &readable);
    return select(handles.read_end + 1, &readable, nullptr, nullptr, limit) == 1 ? 0 : -1;
}
int allowed_select_with_limit(const call_handles& handles)
{
    timeval limit{0, 50000};
    return select_readable(handles, &limit);
}
int allowed_select_without_limit(const call_handles& handles)
{
    return select_readable(handles, nullptr);
}
int allowed_key_state(const call_handles& handles)
{
    // Not an evdev node: the request passes the filter and the pipe refuses it.
    key_set state{};
    return ioctl(handles.read_end, EVIOCGKEY(sizeof state.words), state.words) == -1 &&
                   errno == ENOTTY
               ? 0
               : -1;
}
int allowed_destroy(const call_handles& handles)
{
    // A pipe knows no such request and answers ENOTTY, which shows that the call reached the
    // kernel's ioctl code.
    return ioctl(handles.read_end, UI_DEV_DESTROY) == -1 && errno == ENOTTY ? 0 : -1;
}
int allowed_close(const call_handles& handles)
{
    return close(handles.write_end);
}
int allowed_exit(const call_handles&)
{
    // The thread's own exit: the last thread's ends the process, status 0.
    syscall(__NR_exit, 0);
    // Reached only if the exit call came back, which run_locked's child then turns into status 4.
    return -1;
}

// The child's end, past the C library and a sanitizer's exit hooks, which
// might make calls of their own.
[[noreturn]] void end_child(int status)
{
    // The loop keeps the noreturn promise even if the system call were to return.
    for (;;)
        syscall(__NR_exit_group, status);
}

// Expects a status from a child that has ended. A child killed by signal 11 gives "killed by
// signal 11"; SIGSYS is spelled out because it is how the filter kills.
std::string how_ended(int status)
{
    if (WIFSIGNALED(status))
        return std::string("killed by ") + (WTERMSIG(status) == SIGSYS
                                                ? "SIGSYS"
                                                : "signal " + std::to_string(WTERMSIG(status)));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

// How the child ended, or "still running after 5 s" (and it is killed).
std::string wait_for(pid_t pid)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs, so the loop polls every 5 ms and
    // can keep its time limit.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            // This wait blocks, since SIGKILL is sure to end the child, and it collects the child
            // so that no zombie stays behind.
            waitpid(pid, &status, 0);
            return "still running after 5 s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return how_ended(status);
}

} // namespace

const std::vector<call_row>& forbidden_calls()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The rows follow the architecture, as some of these calls exist on one side only.
    static const std::vector<call_row> rows = {
        {"openat", forbidden_openat},
        {"socket", forbidden_socket},
        {"execve", forbidden_execve},
        {"ptrace", forbidden_ptrace},
        {"kill", forbidden_kill},
        {"clock_gettime", forbidden_clock_gettime},
#if !defined(__x86_64__)
        {"clock_gettime64", forbidden_clock_gettime64},
        {"mmap2", forbidden_mmap},
#else
        {"mmap", forbidden_mmap},
        {"x32 read", forbidden_x32_read},
#endif
        {"ioctl EVIOCGRAB", forbidden_grab},
        {"ioctl EVIOCGKEY of another size", forbidden_key_state_of_another_size},
    };
    return rows;
}

const std::vector<call_row>& allowed_calls()
{
    static const std::vector<call_row> rows = {
        {"read", allowed_read},
        {"write", allowed_write},
        {"select with a limit", allowed_select_with_limit},
        {"select without a limit", allowed_select_without_limit},
        {"ioctl EVIOCGKEY", allowed_key_state},
        {"ioctl UI_DEV_DESTROY", allowed_destroy},
        {"close", allowed_close},
        {"exit", allowed_exit},
    };
    return rows;
}

std::string run_locked(const call_row& row)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return std::string("no pipe: ") + std::strerror(errno);
    // Written before the fork, so the byte is there before the child locks itself down.
    if (write(pipe_ends[1], "x", 1) != 1)
        return std::string("no byte in the pipe: ") + std::strerror(errno);
    const pid_t pid = fork();
    if (pid == 0) {
        // The lockdown comes first so that the row's call meets the filter. Statuses 3 and 4 keep
        // a failed lockdown apart from a call with the wrong result.
        if (lock_down() != 0)
            end_child(3);
        end_child(row.make({pipe_ends[0], pipe_ends[1]}) == 0 ? 0 : 4);
    }
    // The parent closes its copies before it looks at pid, so a failed fork leaves no pipe open
    // either.
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    if (pid < 0)
        return std::string("no child: ") + std::strerror(errno);
    return wait_for(pid);
}

bool seccomp_filters_work()
{
    // A filter cannot be removed once installed, so the trial happens in a child and the test
    // process stays unfiltered.
    const pid_t pid = fork();
    if (pid == 0) {
        // One instruction that allows every call, so end_child's exit still goes through.
        sock_filter allow_all = {BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ALLOW};
        const sock_fprog program{1, &allow_all};
        // Without no_new_privs the kernel refuses a filter from an unprivileged process, so this
        // step must come first.
        end_child(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                          prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0
                      ? 0
                      : 1);
    }
    // A failed fork also counts as no working filters.
    return pid > 0 && wait_for(pid) == "exit status 0";
}

} // namespace lockdown_test
