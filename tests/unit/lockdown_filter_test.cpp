// The daemon's system call filter, run here by a small interpreter of the
// kernel's classic BPF over the calls of this target: it must allow
// exactly the daemon's calls, by the numbers of this target's
// <asm/unistd.h>, and kill everything else. Runs in every tree, the ARM
// ones under qemu too (no seccomp needed); the filter in force is the
// lockdown test's and the VM suite's. And lock_down itself, which must end
// silently whether the kernel takes the filter or, as qemu's user-mode
// emulation does, refuses it.

#include "base/key_set.hpp"
#include "daemon/lockdown.hpp"
#include "support/stderr_capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <asm/unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/input.h>
#include <linux/seccomp.h>
#include <linux/uinput.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct named_call {
    const char* name;
    uint32_t number;
};

// The calls the running daemon makes, written out again from what it does:
// read, write and wait on its handles (every select of a C library here),
// the ioctl of the key state and of the device's removal, close, exit.
const named_call daemon_calls[] = {
    {"read", __NR_read},     {"write", __NR_write},
#if defined(__x86_64__)
    {"select", __NR_select}, {"pselect6", __NR_pselect6},
#else
    {"_newselect", __NR__newselect},
    {"pselect6", __NR_pselect6},
    {"pselect6_time64", __NR_pselect6_time64},
#endif
    {"ioctl", __NR_ioctl},   {"close", __NR_close},
    {"exit", __NR_exit},     {"exit_group", __NR_exit_group},
};

#if defined(__x86_64__)
constexpr uint32_t this_arch = AUDIT_ARCH_X86_64;
constexpr const char* arch_name = "x86-64";
#elif defined(__i386__)
constexpr uint32_t this_arch = AUDIT_ARCH_I386;
constexpr const char* arch_name = "i386";
#elif defined(__arm__)
constexpr uint32_t this_arch = AUDIT_ARCH_ARM;
constexpr const char* arch_name = "arm";
#endif

constexpr uint32_t key_state_request = EVIOCGKEY(sizeof(key_set::words));

struct filter {
    sock_filter program[lockdown_filter_capacity];
    size_t length;
};

filter daemon_filter()
{
    filter made{};
    made.length = build_lockdown_filter(made.program);
    return made;
}

// What the kernel's seccomp would return for this call: the interpreter
// knows the instructions a seccomp filter of this kind uses and fails the
// test on any other, on a load outside seccomp_data and on running off
// the end (the kernel's checker refuses both).
uint32_t verdict(const filter& f, uint32_t arch, uint32_t nr, uint64_t request = 0)
{
    seccomp_data data{};
    data.nr = static_cast<int>(nr);
    data.arch = arch;
    data.args[1] = request;
    uint32_t a = 0;
    for (size_t pc = 0; pc < f.length; ++pc) {
        const sock_filter& op = f.program[pc];
        switch (op.code) {
        case BPF_LD | BPF_W | BPF_ABS:
            if (op.k + sizeof a > sizeof data) {
                ADD_FAILURE() << "load at " << op.k << " is outside seccomp_data";
                return ~0U;
            }
            std::memcpy(&a, reinterpret_cast<const unsigned char*>(&data) + op.k, sizeof a);
            break;
        case BPF_JMP | BPF_JEQ | BPF_K: pc += a == op.k ? op.jt : op.jf; break;
        case BPF_JMP | BPF_JGE | BPF_K: pc += a >= op.k ? op.jt : op.jf; break;
        case BPF_RET | BPF_K: return op.k;
        default: ADD_FAILURE() << "instruction " << op.code << " at " << pc; return ~0U;
        }
    }
    ADD_FAILURE() << "the program runs off its end";
    return ~0U;
}

std::string listed(const std::vector<named_call>& calls)
{
    std::string text;
    for (const auto& call : calls)
        text +=
            (text.empty() ? "" : ", ") + std::string(call.name) + " " + std::to_string(call.number);
    return text;
}

TEST(lockdown_filter, allows_exactly_the_daemons_calls_by_this_targets_numbers)
{
    const filter f = daemon_filter();
    std::vector<named_call> want(std::begin(daemon_calls), std::end(daemon_calls));
    std::sort(want.begin(), want.end(),
              [](const named_call& a, const named_call& b) { return a.number < b.number; });
    std::vector<named_call> got;
    // Every number of the tables and well beyond (the largest is below 500).
    for (uint32_t nr = 0; nr < 2048; ++nr) {
        const uint64_t request = nr == __NR_ioctl ? key_state_request : 0;
        const uint32_t result = verdict(f, this_arch, nr, request);
        if (result == SECCOMP_RET_ALLOW) {
            const char* name = "a call the daemon never makes";
            for (const auto& call : daemon_calls)
                if (call.number == nr)
                    name = call.name;
            got.push_back({name, nr});
        } else {
            EXPECT_EQ(result, SECCOMP_RET_KILL_PROCESS) << "call " << nr;
        }
    }
    EXPECT_EQ(listed(got), listed(want));
    std::printf("allowed on %s: %s\n", arch_name, listed(got).c_str());
}

TEST(lockdown_filter, kills_the_calls_of_another_architecture)
{
    const filter f = daemon_filter();
    const uint32_t architectures[] = {AUDIT_ARCH_X86_64, AUDIT_ARCH_I386,    AUDIT_ARCH_ARM,
                                      AUDIT_ARCH_ARMEB,  AUDIT_ARCH_AARCH64, 0};
    for (const uint32_t arch : architectures) {
        if (arch == this_arch)
            continue;
        for (const auto& call : daemon_calls)
            EXPECT_EQ(verdict(f, arch, call.number, key_state_request), SECCOMP_RET_KILL_PROCESS)
                << call.name << " of architecture " << std::hex << arch;
    }
}

#if defined(__x86_64__)
TEST(lockdown_filter, kills_every_x32_call)
{
    const filter f = daemon_filter();
    for (const auto& call : daemon_calls)
        EXPECT_EQ(verdict(f, this_arch, __X32_SYSCALL_BIT | call.number, key_state_request),
                  SECCOMP_RET_KILL_PROCESS)
            << "x32 " << call.name;
}
#endif

TEST(lockdown_filter, allows_ioctl_with_the_daemons_two_requests_only)
{
    struct request_case {
        const char* name;
        uint64_t request;
        uint32_t result;
    };
    const request_case cases[] = {
        {"EVIOCGKEY of a key_set", key_state_request, SECCOMP_RET_ALLOW},
        // musl passes the request as an int, sign-extended on 64-bit.
        {"EVIOCGKEY sign-extended", 0xffffffff00000000U | key_state_request, SECCOMP_RET_ALLOW},
        {"UI_DEV_DESTROY", UI_DEV_DESTROY, SECCOMP_RET_ALLOW},
        {"EVIOCGKEY of 8 bytes", EVIOCGKEY(8), SECCOMP_RET_KILL_PROCESS},
        {"EVIOCGRAB", EVIOCGRAB, SECCOMP_RET_KILL_PROCESS},
        {"EVIOCGBIT of keys", EVIOCGBIT(EV_KEY, sizeof(key_set::words)), SECCOMP_RET_KILL_PROCESS},
        {"UI_DEV_CREATE", UI_DEV_CREATE, SECCOMP_RET_KILL_PROCESS},
        {"UI_SET_KEYBIT", UI_SET_KEYBIT, SECCOMP_RET_KILL_PROCESS},
        {"request 0", 0, SECCOMP_RET_KILL_PROCESS},
    };
    const filter f = daemon_filter();
    for (const auto& c : cases)
        EXPECT_EQ(verdict(f, this_arch, __NR_ioctl, c.request), c.result) << c.name;
}

TEST(lock_down, returns_0_and_says_nothing_with_or_without_seccomp)
{
    stderr_capture errors;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int result = lock_down();
        // exit_group itself: the C library's exit may make other calls.
        for (;;)
            syscall(__NR_exit_group, result == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_EQ(errors.text(), "");
}

} // namespace
