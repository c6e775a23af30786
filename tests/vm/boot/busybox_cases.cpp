// The daemon under busybox init, started at boot by an rcS that runs
// /etc/init.d/S50tavrex-mouse, the init script as the install put it. The
// cases start from the rcS before the daemon's script (the device's built-in
// keyboard must be there when the daemon starts) and run in order.

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "boot/boot_cases.hpp"
#include "boot/boot_probe.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

const std::string script = "/etc/init.d/tavrex-mouse";
const std::string pid_file = "/var/run/tavrex-mouse.pid";
const std::string defaults = "/etc/default/tavrex-mouse";
// The rcS that started the cases goes on to the daemon's script once this is there.
const std::string keyboard_ready = "/tmp/tavrex-boot-keyboard-ready";
// There once the rcS has run its last script.
const std::string boot_started = "/tmp/tavrex-boot-started";

pid_t pid_from_file()
{
    std::ifstream in(pid_file);
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
}

pid_t wait_for_daemon(const std::string& keyboard)
{
    pid_t pid = 0;
    if (!wait_until(after(start_limit), [&] {
            pid = pid_from_file();
            return alive(pid) && process_has_open(pid, keyboard);
        }))
        throw failure("no daemon holds " + keyboard + " (pid file: " + std::to_string(pid) + ")");
    return pid;
}

} // namespace

void busybox_cases(case_runner& cases)
{
    source_keyboard first(kernel_uinput, boot_keyboard_a);
    std::ofstream(keyboard_ready).put('\n');
    pid_t pid = 0;

    cases.run("busybox: rcS started the daemon for event0 and keys flow", [&] {
        if (first.event() != "event0")
            throw failure("the test keyboard is " + first.event() + ", not event0");
        pid = wait_for_daemon("/dev/input/event0");
        if (!wait_until(after(start_limit), [] { return access(boot_started.c_str(), F_OK) == 0; }))
            throw failure("the rcS never came to its last script");
        const std::string flow = keys_flow(first);
        if (!grabbed("/dev/input/event0"))
            throw failure("the daemon holds event0 but has not grabbed it");
        return "pid " + std::to_string(pid) + "; " + flow + "; event0 grabbed";
    });

    cases.run("busybox: the daemon that rcS started is locked down", [&] {
        if (!alive(pid))
            throw failure("no daemon to look at");
        return expect_locked_down(pid, ids_after_start::dropped);
    });

    cases.run("busybox: status says it runs", [&] {
        const command_result status = run_command({script, "status"});
        const std::string want = "running (pid " + std::to_string(pid) + ")";
        if (status.status != 0 || status.output.find(want) == std::string::npos)
            throw failure("status exited " + std::to_string(status.status) + " with \"" +
                          status.output + "\", not 0 with \"" + want + "\"");
        return "status 0: " + status.output.substr(0, status.output.find('\n'));
    });

    cases.run("busybox: stop ends it and frees the keyboard", [&] {
        return stop_and_check(pid, "/dev/input/event0", {script, "stop"}, {script, "status"});
    });

    cases.run("busybox: KEYBOARD= and OPTIONS= in " + defaults + " reach the daemon", [&] {
        return keyboard_from_settings(defaults, {script, "start"}, {script, "stop"},
                                      {script, "status"}, wait_for_daemon);
    });
}

} // namespace vm
