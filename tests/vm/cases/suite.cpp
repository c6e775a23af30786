#include "cases/suite.hpp"

namespace vm {

namespace {

// The groups in the order they run. Each begins from a daemon it starts
// itself and a source keyboard that nothing holds, so a run may begin at
// any of them on a fresh boot (--from) and end after any (--to); the
// machine's check comes first in every run, being every boot's.
struct suite_group {
    const char* name;
    void (*cases)(suite_context&);
};
constexpr suite_group groups[] = {
    {"machine", machine_cases},
    {"identity", identity_cases},
    {"lockdown", lockdown_cases},
    {"keys", key_cases},
    {"motion", motion_cases},
    {"bindings", binding_capability_cases},
    {"pc-recipe", pc_recipe_cases},
    {"keypad-recipe", keypad_recipe_cases},
    {"release-rule", release_rule_cases},
    {"lifecycle", lifecycle_cases},
    {"keyboard-path", keyboard_path_cases},
    {"burst", burst_cases},
    {"resync", resync_cases},
    {"lights", light_cases},
    // Last before the start-up failures: two of them unplug the source
    // keyboard, and the cases after them run on a new one.
    {"fault", fault_cases},
    {"startup-failure", startup_failure_cases},
    {"bad-binding", bad_binding_cases},
};

} // namespace

bool known_group(const std::string& name)
{
    for (const auto& group : groups)
        if (name == group.name)
            return true;
    return false;
}

bool run_suite(const suite_options& options, const std::vector<std::string>& daemons,
               source_keyboard& keyboard)
{
    bool all_passed = true;
    int ran = 0;
    for (const auto& daemon : daemons) {
        std::printf("daemon %s\n", daemon.c_str());
        std::fflush(stdout);
        suite_context suite{{options.only},         daemon,
                            options.evemu_describe, keyboard,
                            options.expect_machine, options.expect_clock_source};
        bool in_range = options.from.empty();
        for (const auto& group : groups) {
            in_range = in_range || options.from == group.name;
            if (in_range || group.cases == machine_cases)
                group.cases(suite);
            in_range = in_range && options.to != group.name;
        }
        suite.print_tally();
        all_passed = all_passed && suite.failed == 0;
        ran += suite.passed + suite.failed;
    }
    if (ran == 0)
        std::printf("FAIL no case ran: no case name holds what --only gave\n");
    return all_passed && ran > 0;
}

} // namespace vm
