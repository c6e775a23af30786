#pragma once
// The suite: what every group of its cases gets (the daemon under test, the
// source keyboard, the runner with the case filter), once per daemon.

#include <string>
#include <vector>

#include "harness/case_runner.hpp"
#include "harness/source_keyboard.hpp"

namespace vm {

struct suite_options {
    std::vector<std::string> only;   // run the cases whose name holds one of these; all when empty
    std::string from;                // the group to begin at (cases/suite.cpp), or "" for the first
    std::string to;                  // the group to end after, or "" for the last
    std::string evemu_describe;      // independent reader of the identity, or ""
    std::string expect_machine;      // uname's machine must begin with this, or ""
    std::string expect_clock_source; // the kernel's current clock source, or ""
};

struct suite_context : case_runner {
    std::string daemon;         // path of the daemon binary under test
    std::string evemu_describe; // independent reader of the identity, or ""
    source_keyboard& keyboard;
    std::string expect_machine;
    std::string expect_clock_source;
};

// Every case, or those the range of groups and the filter select, once
// per daemon, each daemon's pass ending in its tally; true when every case
// passed and at least one ran.
bool run_suite(const suite_options& options, const std::vector<std::string>& daemons,
               source_keyboard& keyboard);

// Whether the suite has a group of this name (--from, --to).
bool known_group(const std::string& name);

void machine_cases(suite_context& suite);
void identity_cases(suite_context& suite);
void key_cases(suite_context& suite);
void motion_cases(suite_context& suite);
void binding_capability_cases(suite_context& suite);
void pc_recipe_cases(suite_context& suite);
void keypad_recipe_cases(suite_context& suite);
void release_rule_cases(suite_context& suite);
void lifecycle_cases(suite_context& suite);
void keyboard_path_cases(suite_context& suite);
void burst_cases(suite_context& suite);
void resync_cases(suite_context& suite);
void fault_cases(suite_context& suite);
void startup_failure_cases(suite_context& suite);
void bad_binding_cases(suite_context& suite);
void light_cases(suite_context& suite);
void lockdown_cases(suite_context& suite);

} // namespace vm
