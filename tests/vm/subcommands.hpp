#pragma once
// The subcommands of tavrex_vm besides the suite and the boot cases, each
// run on the VM set-up that they share; they throw a failure when they
// cannot go on.

#include <string>

#include "harness/forwarder_latency.hpp"
#include "harness/source_keyboard.hpp"

namespace vm {

// The demo session: a short scripted session on the source keyboard, and a
// readable log of what the daemon's virtual device reported.
void demo_session(source_keyboard& keyboard, const std::string& daemon);

// The key-latency bench: the time from a key on the source keyboard to the
// same key on a forwarder's virtual device, for the daemon and for a peer
// pipeline (a /bin/sh -c command line that forwards /dev/input/event0), one
// after the other, printed as "latency ..." rows.
void latency_bench(source_keyboard& keyboard, const latency::pacing& pace,
                   const std::string& daemon, const std::string& peer_command);

} // namespace vm
