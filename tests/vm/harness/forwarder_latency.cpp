#include "harness/forwarder_latency.hpp"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "harness/child_process.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/event_reader.hpp"
#include "harness/input_nodes.hpp"

namespace latency {
namespace {

using vm::after;
using vm::failure;
using vm::milliseconds;

// Keys that every forwarder passes unchanged: letters, outside any chord.
constexpr std::uint16_t measured_keys[] = {KEY_A, KEY_S, KEY_D, KEY_F, KEY_J, KEY_K, KEY_L};

double monotonic_us()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

std::set<std::string> event_names()
{
    std::set<std::string> events;
    for (const auto& node : vm::event_nodes())
        events.insert(node.event);
    return events;
}

std::string wait_for_output_device(const forwarder& which, const std::set<std::string>& before,
                                   const std::string& source, vm::child_process& process)
{
    std::string found;
    const bool appeared = vm::wait_until(after(vm::start_limit), [&] {
        if (!which.device_name.empty()) {
            found = vm::find_event_device(which.device_name, source);
        } else {
            for (const auto& event : event_names())
                if (event != source && before.count(event) == 0)
                    found = event;
        }
        return !found.empty() || (process.wait_exit(vm::steady::now()), !process.running());
    });
    if (!process.running())
        throw failure(which.label + " ended before its device appeared (" + process.how_it_ended() +
                      ", stderr " + vm::quoted(process.err()) + ")");
    if (!appeared)
        throw failure(which.label + ": no output device appeared in time");
    return found;
}

// Taps the marker until it comes back, then drops whatever else is queued:
// the forwarder has the keyboard and its loop runs.
void wait_until_answering(vm::source_keyboard& keyboard, vm::event_reader& reader,
                          const forwarder& which, const std::string& output,
                          vm::child_process& process)
{
    const vm::deadline end = after(vm::start_limit);
    for (bool answered = false; !answered;) {
        if (vm::steady::now() >= end) {
            process.wait_exit(vm::steady::now());
            throw failure(which.label + " never answered a key on " + output + " (" +
                          vm::quoted(vm::device_name(output)) + "; " +
                          (process.running() ? process.state() : process.how_it_ended()) +
                          ", stderr " + vm::quoted(process.err()) + ")");
        }
        keyboard.tap(vm::marker_key);
        // Ours reports each record of the tap on its own; the peer passes
        // the tap's packet on whole, press and release in one report.
        while (auto next = reader.next(after(milliseconds(100))))
            answered = answered || std::count(next->records.begin(), next->records.end(),
                                              key(vm::marker_key, 0)) > 0;
    }
    while (reader.next(after(milliseconds(200)))) {
    }
}

} // namespace

std::vector<double> measure(vm::source_keyboard& keyboard, const forwarder& which,
                            const pacing& pace)
{
    const auto before = event_names();
    vm::child_process process(which.program, which.args);
    const std::string output = wait_for_output_device(which, before, keyboard.event(), process);
    vm::event_reader reader(vm::open_event_device(output, O_RDONLY | O_NONBLOCK));
    // The reader takes the monotonic clock too; checked here because a
    // reader left on the real-time clock would give nonsense, not an error.
    int clock = CLOCK_MONOTONIC;
    if (ioctl(reader.fd(), EVIOCSCLOCKID, &clock) != 0)
        throw failure(std::string("EVIOCSCLOCKID: ") + std::strerror(errno));
    wait_until_answering(keyboard, reader, which, output, process);

    std::vector<double> latencies;
    const int total = pace.warmup_keys + pace.keys;
    for (int i = 0; i < total; ++i) {
        const std::uint16_t code =
            measured_keys[static_cast<std::size_t>(i) % std::size(measured_keys)];
        for (const int value : {1, 0}) {
            const report want{key(code, value)};
            const double sent = monotonic_us();
            keyboard.send(want);
            const auto got = reader.next(after(vm::reply_limit));
            if (!got)
                throw failure(which.label + ": " + describe(want) + " never came back");
            if (got->records != want)
                throw failure(which.label + ": sent " + describe(want) + ", got " +
                              describe(got->records));
            if (i >= pace.warmup_keys)
                latencies.push_back(static_cast<double>(got->time_us) - sent);
            // Nothing is in flight when the next key goes: each sample is one
            // key through an idle forwarder.
            const auto gap_us = pace.gap.count();
            const timespec pause{static_cast<time_t>(gap_us / 1000000),
                                 static_cast<long>(gap_us % 1000000) * 1000};
            nanosleep(&pause, nullptr);
        }
    }

    // A forwarder ends when its keyboard goes: the peer's first program
    // reads ENODEV, and the second then reads the pipe's end. One that is
    // still running is killed, the peer's shell alone, so it is said.
    keyboard.unplug();
    if (!process.wait_exit(after(vm::reply_limit)))
        std::printf("note: %s still ran after its keyboard went, and was killed\n",
                    which.label.c_str());
    return latencies;
}

} // namespace latency
