/*
 * Reports which init reached the cases and how soon, runs that init's group on one runner, and
 * turns the tally into both the printed job status and the return value. A fault thrown by a group
 * becomes one more failure instead of ending the program, so the closing lines still come out.
 */
#include "boot/boot_cases.hpp"

#include <sys/reboot.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

namespace vm {

int boot_cases(init_system init, int part)
{
    const char* name = init == init_system::systemd   ? "systemd"
                       : init == init_system::busybox ? "busybox"
                                                      : "openrc";
    // How long the init took to come to the cases, from the kernel's start.
    double uptime = 0;
    if (FILE* in = std::fopen("/proc/uptime", "r")) {
        if (std::fscanf(in, "%lf", &uptime) != 1)
            uptime = 0;
        std::fclose(in);
    }
    utsname machine{};
    uname(&machine);
    std::printf("tavrex-boot: %s started the cases %.1f s after the kernel, on %s\n", name, uptime,
                machine.machine);
    case_runner cases;
    try {
        switch (init) {
        // Only this group takes part; the other two run whole whatever its value.
        case init_system::systemd: systemd_cases(cases, part); break;
        case init_system::busybox: busybox_cases(cases); break;
        case init_system::openrc: openrc_cases(cases); break;
        }
    } catch (const std::exception& fault) {
        std::printf("FAIL setting up the cases: %s\n", fault.what());
        ++cases.failed;
    }
    cases.print_tally();
    const int status = cases.all_passed() ? 0 : 1;
    std::printf("tavrex-vm: job status %d\n", status);
    // The power-off below does not return to flush stdio, so lines still buffered would be lost.
    std::fflush(stdout);
    // Under systemd the unit's SuccessAction= and FailureAction= power off.
    if (init != init_system::systemd) {
        // reboot() does not write out cached file data itself, so this has to come first.
        sync();
        reboot(RB_POWER_OFF);
    }
    return status;
}

} // namespace vm
