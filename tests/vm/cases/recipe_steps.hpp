#pragma once
// A recipe of the man page driven as its user would: steps of packets
// typed and the reports a reader must see, each logged with what the
// reader saw, so that the run can be quoted.

#include <cstdint>
#include <string>
#include <vector>

#include "harness/daemon_fixture.hpp"

namespace vm {

struct recipe_step {
    const char* what;
    packets sent;
    reports want;
};

// One notch of the wheel as the kernel delivers it: the plain and the
// high-resolution axis in one report, up positive.
report notch(int sign);

// "     | what: seen", one line of the log.
void log_step(const std::string& what, const std::string& seen);

// Each step in order through round trips, logged; throws a failure that
// names the step.
void run_steps(daemon_fixture& daemon, const std::vector<recipe_step>& steps);

// The command line as a user types it, for the log.
std::string command_line(const std::vector<std::string>& args);

} // namespace vm
