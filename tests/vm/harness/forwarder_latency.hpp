#pragma once
// One forwarder of the keyboard, started against the VM's source keyboard,
// and the time each key takes from the source to the forwarder's device.

#include <string>
#include <vector>

#include "harness/deadline.hpp"
#include "harness/source_keyboard.hpp"

namespace latency {

struct forwarder {
    std::string label; // "ours" or "peer", as the bench prints it
    std::string program;
    std::vector<std::string> args;
    // The name of the device it registers; empty for a forwarder that copies
    // the source's description, whose device is the one new node that is not
    // the source.
    std::string device_name;
};

struct pacing {
    int warmup_keys = 50; // sent first and not counted: the emulator translates code on first use
    int keys = 500;       // each a press and a release, so twice as many samples
    vm::microseconds gap = vm::milliseconds(3);
};

// Starts the forwarder, waits until it answers, then sends each press and
// release as a report of its own, one at a time, and returns how long each
// took in microseconds: from the monotonic clock just before the write to
// the source, to the kernel's monotonic time stamp of the report on the
// forwarder's device. Unplugs the keyboard at the end, which ends the
// forwarder; throws vm::failure.
std::vector<double> measure(vm::source_keyboard& keyboard, const forwarder& which,
                            const pacing& pace);

} // namespace latency
