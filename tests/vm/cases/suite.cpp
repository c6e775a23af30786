#include "cases/suite.hpp"

namespace vm {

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
        machine_cases(suite);
        identity_cases(suite);
        lockdown_cases(suite);
        key_cases(suite);
        motion_cases(suite);
        binding_capability_cases(suite);
        pc_recipe_cases(suite);
        keypad_recipe_cases(suite);
        release_rule_cases(suite);
        lifecycle_cases(suite);
        keyboard_path_cases(suite);
        burst_cases(suite);
        resync_cases(suite);
        light_cases(suite);
        // Last before the start-up failures: two of them unplug the source
        // keyboard, and the cases after them run on a new one.
        fault_cases(suite);
        startup_failure_cases(suite);
        bad_binding_cases(suite);
        suite.print_tally();
        all_passed = all_passed && suite.failed == 0;
        ran += suite.passed + suite.failed;
    }
    if (ran == 0)
        std::printf("FAIL no case ran: no case name holds what --only gave\n");
    return all_passed && ran > 0;
}

} // namespace vm
