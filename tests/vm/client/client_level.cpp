/*
 * Brings up what the client cases share, runs the four groups one after another and turns their
 * counts into the exit status. The order of set-up matters: udev, then the libinput reader, then
 * the source keyboard, and no group starts until libinput has reported that keyboard. The groups
 * get the keyboard and the reader by reference through one client_context and count in it; the
 * tally takes those counts once all four have returned.
 */
#include "client_level.hpp"

#include <cstdio>
#include <exception>

#include "event_log.hpp"
#include "harness/daemon_fixture.hpp"
#include "udev_probe.hpp"

namespace vm {
namespace {

int usage()
{
    std::fputs("usage: tavrex_vm client [--only NAME]... DAEMON\n", stderr);
    return 2;
}

// The kernel's own node: udev, not the level, makes /dev/input here.
const std::string kernel_uinput = "/dev/uinput";

} // namespace

int client_level(const std::vector<std::string>& args)
{
    std::vector<std::string> only;
    std::vector<std::string> operands;
    // A trailing --only has no name after it, so it falls through to the second test and gives the
    // usage, as an unknown option does.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--only" && i + 1 < args.size())
            only.push_back(args[++i]);
        else if (args[i].rfind("--", 0) == 0)
            return usage();
        else
            operands.push_back(args[i]);
    }
    if (operands.size() != 1)
        return usage();

    case_runner tally{only};
    try {
        std::printf("tavrex-client: udev up in %s\n", start_udev().c_str());
        std::fflush(stdout);
        // As a compositor: the udev seat, started before any device of the
        // cases, so that it meets each as a hotplug.
        child_process libinput("/usr/bin/stdbuf",
                               {"-oL", "/usr/bin/libinput", "debug-events", "--show-keycodes"});
        event_log keyboard_log(reader_program::libinput, libinput);
        source_keyboard keyboard(kernel_uinput, desktop_keyboard);
        keyboard_log.follow(keyboard.event());
        keyboard_log.take_through("DEVICE_ADDED", after(start_limit));
        std::printf("tavrex-client: libinput added the keyboard %s (%s)\n", keyboard.name().c_str(),
                    keyboard.event().c_str());
        std::fflush(stdout);

        client_context client{{only}, operands[0], keyboard, libinput};
        default_client_cases(client);
        binding_client_cases(client);
        x11_cases(client);
        wayland_cases(client);
        tally.passed = client.passed;
        tally.failed = client.failed;
    } catch (const std::exception& fault) {
        std::printf("FAIL client set-up: %s\n", fault.what());
        ++tally.failed;
    }
    tally.print_tally();
    // A set-up fault has already counted as a failure, so a sum of zero means that the filter let
    // no case run.
    if (tally.passed + tally.failed == 0)
        std::printf("FAIL no case ran: no case name holds what --only gave\n");
    return tally.all_passed() ? 0 : 1;
}

} // namespace vm
