// The boot cases inside the VM, started by the init under test:
//   tavrex_boot_cases systemd   as a unit of the test's boot target;
//   tavrex_boot_cases busybox   from an rcS script, before the daemon's.
// Prints one line per case, the closing count and the job-status line that
// the host looks for.

#include <sys/reboot.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "boot_cases.hpp"

int main(int argc, char** argv)
{
    const bool systemd = argc == 2 && std::strcmp(argv[1], "systemd") == 0;
    const bool busybox = argc == 2 && std::strcmp(argv[1], "busybox") == 0;
    if (!systemd && !busybox) {
        std::fprintf(stderr, "usage: tavrex_boot_cases systemd|busybox\n");
        return 2;
    }
    // How long the init took to come to the cases, from the kernel's start.
    double uptime = 0;
    if (FILE* in = std::fopen("/proc/uptime", "r")) {
        if (std::fscanf(in, "%lf", &uptime) != 1)
            uptime = 0;
        std::fclose(in);
    }
    utsname machine{};
    uname(&machine);
    std::printf("tavrex-boot: %s started the cases %.1f s after the kernel, on %s\n", argv[1],
                uptime, machine.machine);
    vm::boot_tally tally;
    int status = 1;
    try {
        status = systemd ? vm::systemd_cases(tally) : vm::busybox_cases(tally);
    } catch (const std::exception& fault) {
        std::printf("FAIL setting up the cases: %s\n", fault.what());
        ++tally.failed;
    }
    std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
    std::printf("tavrex-vm: job status %d\n", status);
    std::fflush(stdout);
    // Under busybox init nothing else powers the VM off; under systemd the
    // unit's SuccessAction= and FailureAction= do.
    if (busybox) {
        sync();
        reboot(RB_POWER_OFF);
    }
    return status;
}
