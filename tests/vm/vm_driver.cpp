// The real-kernel suite, run inside the test VM as root: a source keyboard
// made through uinput stands in for the device's keyboard, the daemon runs
// against it as on the device, and every case reads the daemon's virtual
// device back through evdev.
//
// usage: vm_driver [--evemu-describe PATH] DAEMON

#include <cstdio>
#include <cstring>
#include <string>

#include "daemon_fixture.hpp"
#include "input_nodes.hpp"
#include "scheduling.hpp"
#include "suite.hpp"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: vm_driver [--evemu-describe PATH] DAEMON\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string evemu_describe;
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--evemu-describe") == 0) {
        evemu_describe = argv[arg + 1];
        arg += 2;
    }
    if (arg + 1 != argc)
        return usage();
    const std::string daemon = argv[arg];

    vm::outrank_children();
    std::printf("daemon %s\n", daemon.c_str());
    try {
        // Our own uinput node, so the cases can take the daemon's away.
        const std::string uinput = "/dev/tavrex-test/uinput";
        vm::make_uinput_node(uinput);
        vm::source_keyboard keyboard(uinput);
        vm::make_daemon_nodes(keyboard);

        vm::suite_context suite{daemon, evemu_describe, keyboard};
        vm::identity_cases(suite);
        vm::key_cases(suite);
        vm::motion_cases(suite);
        vm::lifecycle_cases(suite);
        vm::burst_cases(suite);
        vm::resync_cases(suite);
        // Last before the start-up failures: one of them unplugs the source
        // keyboard, and the cases after it run on a new one.
        vm::fault_cases(suite);
        vm::startup_failure_cases(suite);
        std::printf("%d passed, %d failed\n", suite.passed, suite.failed);
        return suite.failed == 0 ? 0 : 1;
    } catch (const std::exception& fault) {
        std::printf("FAIL setup: %s\n0 passed, 1 failed\n", fault.what());
        return 1;
    }
}
