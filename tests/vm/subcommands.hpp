#pragma once
// The subcommands of tavrex_vm besides the suite and the boot cases, each
// run on the VM set-up that they share; they throw a failure when they
// cannot go on.

#include <string>
#include <vector>

#include "harness/forwarder_latency.hpp"
#include "harness/source_keyboard.hpp"

namespace vm {

// The demo session: once read_demo_line (demo_line.hpp) has read the
// daemon's options, a short scripted session on a keyboard of the demo's
// own beside the set-up's, with the daemon started with those options, and
// a readable log of what the daemon's virtual device reported. The daemon
// reads the demo's keyboard whatever --keyboard the options name
// (keyboard_given: they name one).
void demo_session(source_keyboard& setup_keyboard, const std::string& daemon,
                  const std::vector<std::string>& options, bool keyboard_given);

// The key-latency bench: the time from a key on the source keyboard to the
// same key on a forwarder's virtual device, for the daemon and for a peer
// pipeline (a /bin/sh -c command line that forwards /dev/input/event0), one
// after the other, printed as "latency ..." rows.
void latency_bench(source_keyboard& keyboard, const latency::pacing& pace,
                   const std::string& daemon, const std::string& peer_command);

} // namespace vm
