// Inside the VM, as root: the time from a key on the source keyboard to the
// same key on a forwarder's virtual device, for our daemon and for a peer
// pipeline, one after the other in the same boot.
//
// usage: latency_driver [--keys N] [--gap-ms N] DAEMON PEER_COMMAND
// PEER_COMMAND runs under /bin/sh -c and forwards /dev/input/event0.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "daemon_fixture.hpp"
#include "forwarder_latency.hpp"
#include "input_nodes.hpp"
#include "percentiles.hpp"
#include "scheduling.hpp"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: latency_driver [--keys N] [--gap-ms N] DAEMON PEER_COMMAND\n");
    return 2;
}

void print_row(const std::string& label, const latency::summary& s)
{
    std::printf("latency %s samples=%zu median_us=%.0f p99_us=%.0f max_us=%.0f\n", label.c_str(),
                s.samples, s.median, s.p99, s.max);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    latency::pacing pace;
    int arg = 1;
    for (; arg + 1 < argc && std::strncmp(argv[arg], "--", 2) == 0; arg += 2) {
        const int value = std::atoi(argv[arg + 1]);
        if (value <= 0)
            return usage();
        if (std::strcmp(argv[arg], "--keys") == 0) {
            pace.keys = value;
        } else if (std::strcmp(argv[arg], "--gap-ms") == 0) {
            pace.gap = vm::milliseconds(value);
        } else {
            return usage();
        }
    }
    if (arg + 2 != argc)
        return usage();

    const latency::forwarder forwarders[] = {
        {"ours", argv[arg], {}, vm::daemon_device_name},
        {"peer", "/bin/sh", {"-c", argv[arg + 1]}, ""},
    };

    // The driver outranks the forwarders on the one CPU: nothing runs
    // between its clock reading and its write to the source.
    vm::outrank_children();
    try {
        const std::string uinput = "/dev/tavrex-test/uinput";
        vm::make_uinput_node(uinput);
        vm::source_keyboard keyboard(uinput);
        latency::summary results[std::size(forwarders)];
        for (std::size_t i = 0; i < std::size(forwarders); ++i) {
            const auto& which = forwarders[i];
            keyboard.plug_in();
            vm::make_daemon_nodes(keyboard);
            std::printf("%s: %s%s%s\n", which.label.c_str(), which.program.c_str(),
                        which.args.empty() ? "" : " -c ",
                        which.args.empty() ? "" : which.args.back().c_str());
            results[i] = latency::summarize(latency::measure(keyboard, which, pace));
            print_row(which.label, results[i]);
        }
        const auto& ours = results[0];
        const auto& peer = results[1];
        std::printf("latency ratio ours/peer median=%.2f p99=%.2f max=%.2f\n",
                    ours.median / peer.median, ours.p99 / peer.p99, ours.max / peer.max);
        return 0;
    } catch (const std::exception& fault) {
        std::printf("FAIL %s\n", fault.what());
        return 1;
    }
}
