// The daemon under OpenRC (Debian's openrc, with openrc-init as PID 1),
// started by the service script as the install puts it, put in place in
// /etc/init.d and added to the default runlevel as a user does; it runs
// under supervise-daemon. The cases start from a service of the runlevel
// that comes before the daemon's (the device's built-in keyboard must be
// there when the daemon starts) and run in order.

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "boot/boot_cases.hpp"
#include "boot/boot_probe.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

const std::string rc_service = "/sbin/rc-service";
const std::string service = "tavrex-mouse";
const std::string settings = "/etc/conf.d/tavrex-mouse";
// The service of the cases goes on to the daemon's once this is there.
const std::string keyboard_ready = "/tmp/tavrex-boot-keyboard-ready";

std::string comm_of(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

pid_t parent_of(pid_t pid)
{
    // The state and the parent follow the name in parentheses, which may
    // hold spaces.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const auto end = stat.rfind(") ");
    if (end == std::string::npos)
        return 0;
    char state = 0;
    long parent = 0;
    if (std::sscanf(stat.c_str() + end + 2, "%c %ld", &state, &parent) != 2)
        return 0;
    return static_cast<pid_t>(parent);
}

// The daemon that holds the keyboard: no pid file names it (supervise-
// daemon's names the supervisor).
pid_t daemon_holding(const std::string& keyboard)
{
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return 0;
    pid_t found = 0;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid > 0 && comm_of(pid) == "tavrex-mouse" && alive(pid) &&
            process_has_open(pid, keyboard))
            found = pid;
    }
    closedir(proc);
    return found;
}

pid_t wait_for_daemon(const std::string& keyboard, pid_t not_this = 0)
{
    pid_t pid = 0;
    if (!wait_until(after(start_limit), [&] {
            pid = daemon_holding(keyboard);
            return pid > 0 && pid != not_this;
        }))
        throw failure("no new daemon holds " + keyboard + " (rc-service status: " +
                      run_command({rc_service, service, "status"}).output + ")");
    return pid;
}

} // namespace

void openrc_cases(case_runner& cases)
{
    source_keyboard first(kernel_uinput, boot_keyboard_a);
    std::ofstream(keyboard_ready).put('\n');
    pid_t pid = 0;

    cases.run("openrc: the service started the daemon for event0 under supervise-daemon", [&] {
        if (first.event() != "event0")
            throw failure("the test keyboard is " + first.event() + ", not event0");
        pid = wait_for_daemon("/dev/input/event0");
        const std::string supervisor = comm_of(parent_of(pid));
        if (supervisor != "supervise-daemo")
            throw failure("the daemon's parent is \"" + supervisor + "\", not supervise-daemon");
        const std::string flow = keys_flow(first);
        if (!grabbed("/dev/input/event0"))
            throw failure("the daemon holds event0 but has not grabbed it");
        return "pid " + std::to_string(pid) + ", child of supervise-daemon; " + flow +
               "; event0 grabbed";
    });

    cases.run("openrc: the daemon is locked down", [&] {
        if (!alive(pid))
            throw failure("no daemon to look at");
        return expect_locked_down(pid, ids_after_start::dropped);
    });

    cases.run("openrc: rc-service status says started", [&] {
        const command_result status = run_command({rc_service, service, "status"});
        if (status.status != 0 || status.output.find("started") == std::string::npos)
            throw failure("status exited " + std::to_string(status.status) + " with \"" +
                          status.output + "\", not 0 with \"started\"");
        return "status 0: " + status.output.substr(0, status.output.find('\n'));
    });

    cases.run("openrc: supervise-daemon starts it again after SIGKILL", [&] {
        if (!alive(pid))
            throw failure("no daemon to kill");
        const auto killed_at = steady::now();
        const pid_t killed = pid;
        kill(killed, SIGKILL);
        pid = wait_for_daemon("/dev/input/event0", killed);
        const std::string holding = seconds_since(killed_at);
        const std::string flow = keys_flow(first);
        return "pid " + std::to_string(pid) + " holds event0 " + holding + " after the kill; " +
               flow + "; " + expect_locked_down(pid, ids_after_start::dropped);
    });

    cases.run("openrc: rc-service stop ends it, removes the device and frees the keyboard", [&] {
        return stop_and_check(pid, "/dev/input/event0", {rc_service, service, "stop"},
                              {rc_service, service, "status"});
    });

    cases.run("openrc: KEYBOARD= and OPTIONS= in " + settings + " reach the daemon", [&] {
        return keyboard_from_settings(
            settings, {rc_service, service, "start"}, {rc_service, service, "stop"},
            {rc_service, service, "status"},
            [](const std::string& keyboard) { return wait_for_daemon(keyboard); });
    });
}

} // namespace vm
