// Key latency inside the VM, as root: the time from a key on the source
// keyboard to the same key on a forwarder's virtual device, for our daemon
// and for a peer pipeline, one after the other in the same boot. The setup
// has this process ahead of the forwarders on the one CPU: nothing runs
// between its clock reading and its write to the source.

#include <cstdio>
#include <iterator>
#include <string>

#include "harness/daemon_fixture.hpp"
#include "harness/percentiles.hpp"
#include "subcommands.hpp"

namespace vm {
namespace {

void print_row(const std::string& label, const latency::summary& s)
{
    std::printf("latency %s samples=%zu median_us=%.0f p99_us=%.0f max_us=%.0f\n", label.c_str(),
                s.samples, s.median, s.p99, s.max);
    std::fflush(stdout);
}

} // namespace

void latency_bench(source_keyboard& keyboard, const latency::pacing& pace,
                   const std::string& daemon, const std::string& peer_command)
{
    const latency::forwarder forwarders[] = {
        {"ours", daemon, {}, daemon_device_name},
        {"peer", "/bin/sh", {"-c", peer_command}, ""},
    };
    latency::summary results[std::size(forwarders)];
    for (std::size_t i = 0; i < std::size(forwarders); ++i) {
        const auto& which = forwarders[i];
        keyboard.plug_in();
        make_daemon_nodes(keyboard);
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
}

} // namespace vm
