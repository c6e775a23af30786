#include "daemon/lockdown.hpp"

#include "base/key_set.hpp"
#include "base/message.hpp"

#include <asm/unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/input.h>
#include <linux/seccomp.h>
#include <linux/uinput.h>
#include <sys/prctl.h>
#include <unistd.h>

#ifndef TAVREX_UNPRIVILEGED_ID
#error "TAVREX_UNPRIVILEGED_ID must be the user and group to drop to (a compile definition)"
#endif
#define TAVREX_TEXT(x) #x
#define TAVREX_NUMBER_TEXT(x) TAVREX_TEXT(x)

namespace {

// The kernel hands the filter the audit architecture of the call's entry
// (syscall_get_arch): a 32-bit call on a 64-bit kernel comes with the
// 32-bit one, so the numbers below mean this architecture's calls only.
#if defined(__x86_64__) && !defined(__ILP32__)
constexpr uint32_t native_arch = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
constexpr uint32_t native_arch = AUDIT_ARCH_I386;
#elif defined(__arm__) && defined(__ARMEB__)
constexpr uint32_t native_arch = AUDIT_ARCH_ARMEB;
#elif defined(__arm__)
constexpr uint32_t native_arch = AUDIT_ARCH_ARM;
#else
#error "no system call filter for this architecture: name its AUDIT_ARCH_ and its calls here"
#endif

// The calls of the running daemon. No name stands under #ifdef: a call
// that the target's headers do not define fails the build here instead of
// dropping out of the filter.
constexpr uint32_t allowed_calls[] = {
    __NR_read,
    __NR_write,
#if defined(__x86_64__)
    // musl's select is select; glibc's is pselect6.
    __NR_select,
    __NR_pselect6,
#else
    // musl's select is _newselect while the limit fits 32 bits and glibc's
    // is _newselect or pselect6; either takes pselect6_time64 for a limit
    // beyond 32 bits.
    __NR__newselect,
    __NR_pselect6,
    __NR_pselect6_time64,
#endif
    __NR_close,
    // musl's _Exit calls exit after exit_group.
    __NR_exit,
    __NR_exit_group,
};
constexpr size_t call_count = sizeof allowed_calls / sizeof allowed_calls[0];

// The key-state read of the drop filter and the device's removal. The
// kernel takes the request as a 32-bit number (ksys_ioctl's unsigned int),
// while musl passes it sign-extended: only the low word is compared.
constexpr uint32_t allowed_requests[] = {EVIOCGKEY(sizeof(key_set::words)), UI_DEV_DESTROY};
constexpr size_t request_count = sizeof allowed_requests / sizeof allowed_requests[0];

// The calls that set the groups and ids with 32-bit ids. They are made
// directly: the C library's wrappers would first bring every thread to
// make them too (musl's __synccall), and this process has one.
#if defined(__x86_64__)
constexpr long set_groups_call = __NR_setgroups;
constexpr long set_group_call = __NR_setresgid;
constexpr long set_user_call = __NR_setresuid;
#else
constexpr long set_groups_call = __NR_setgroups32;
constexpr long set_group_call = __NR_setresgid32;
constexpr long set_user_call = __NR_setresuid32;
#endif

#if defined(__x86_64__)
// x32 calls enter the 64-bit table with this bit set (do_syscall_x32) and
// come with AUDIT_ARCH_X86_64 too.
constexpr size_t x32_check = 2;
#else
constexpr size_t x32_check = 0;
#endif

// The architecture, its kill, the number's load; the x32 check; one test
// per call; the ioctl test, its argument's load and one test per request;
// the kill and the allow at the end.
constexpr size_t program_length = 4 + x32_check + call_count + 2 + request_count + 2;
static_assert(program_length <= lockdown_filter_capacity, "the filter fits its buffer");
constexpr size_t kill_at = program_length - 2;
constexpr size_t allow_at = program_length - 1;

constexpr uint32_t request_offset = offsetof(seccomp_data, args) + sizeof(uint64_t)
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
                                    + sizeof(uint32_t)
#endif
    ;

sock_filter statement(uint16_t code, uint32_t value)
{
    return sock_filter{code, 0, 0, value};
}

sock_filter jump(uint16_t code, uint32_t value, size_t from, size_t if_true, size_t if_false)
{
    return sock_filter{code, static_cast<uint8_t>(if_true - from - 1),
                       static_cast<uint8_t>(if_false - from - 1), value};
}

constexpr char user_drop_fault[] =
    "Could not change to user and group " TAVREX_NUMBER_TEXT(TAVREX_UNPRIVILEGED_ID);

bool holds_capabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
    // A failed read is taken as holding some: the drop then says whether
    // it could be made.
    if (syscall(__NR_capget, &header, sets) != 0)
        return true;
    for (const auto& set : sets)
        if ((set.effective | set.permitted) != 0)
            return true;
    return false;
}

} // namespace

size_t build_lockdown_filter(sock_filter* program)
{
    size_t at = 0;
    program[at++] = statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    program[at] = jump(BPF_JMP | BPF_JEQ | BPF_K, native_arch, at, at + 2, at + 1);
    ++at;
    program[at++] = statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    program[at++] = statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
#if defined(__x86_64__)
    program[at] = jump(BPF_JMP | BPF_JGE | BPF_K, __X32_SYSCALL_BIT, at, at + 1, at + 2);
    ++at;
    program[at++] = statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
#endif
    for (const uint32_t call : allowed_calls) {
        program[at] = jump(BPF_JMP | BPF_JEQ | BPF_K, call, at, allow_at, at + 1);
        ++at;
    }
    program[at] = jump(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioctl, at, at + 1, kill_at);
    ++at;
    program[at++] = statement(BPF_LD | BPF_W | BPF_ABS, request_offset);
    for (const uint32_t request : allowed_requests) {
        program[at] = jump(BPF_JMP | BPF_JEQ | BPF_K, request, at, allow_at, at + 1);
        ++at;
    }
    program[at++] = statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    program[at++] = statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    return at;
}

int lock_down()
{
    // Setting the user from root clears the permitted, effective and
    // ambient capabilities (cap_emulate_setxuid); the groups go first,
    // while the process may still change them.
    constexpr long id = TAVREX_UNPRIVILEGED_ID;
    if (holds_capabilities() &&
        (syscall(set_groups_call, 0, nullptr) != 0 || syscall(set_group_call, id, id, id) != 0 ||
         syscall(set_user_call, id, id, id) != 0)) {
        print(STDERR_FILENO, user_drop_fault);
        report_failure(": ", errno);
        return -1;
    }

    // No core dump, and no ptrace by another process of the same user
    // (__ptrace_may_access). A change of the ids has already set it to the
    // system's suid_dumpable (commit_creds); this covers a process that
    // keeps them. The kernel refuses only values other than 0 and 1.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);

    // EINVAL: a kernel older than no-new-privileges, or built without
    // seccomp filters (CONFIG_SECCOMP_FILTER), which an embedded one may
    // be. A program the kernel finds invalid is refused with EINVAL too;
    // the tests see the filter in force.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 && errno != EINVAL) {
        report_failure("Could not set no-new-privileges: ", errno);
        return -1;
    }
    sock_filter program[lockdown_filter_capacity];
    const sock_fprog filter{static_cast<unsigned short>(build_lockdown_filter(program)), program};
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) != 0 && errno != EINVAL) {
        report_failure("Could not install the system call filter: ", errno);
        return -1;
    }
    return 0;
}
