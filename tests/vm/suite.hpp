#pragma once
// The runner: what every group of cases gets (the daemon under test, the
// source keyboard, the case filter), the one place a case's line is printed,
// and the tally that ends in the closing "N passed, N failed".

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "source_keyboard.hpp"

namespace vm {

struct suite_options {
    std::vector<std::string> only; // run the cases whose name holds one of these; all when empty
    std::string evemu_describe;    // independent reader of the identity, or ""
    std::string expect_machine;    // uname's machine must begin with this, or ""
};

struct suite_context {
    std::string daemon;         // path of the daemon binary under test
    std::string evemu_describe; // independent reader of the identity, or ""
    source_keyboard& keyboard;
    std::vector<std::string> only; // the case filter, as in suite_options
    std::string expect_machine;
    int passed = 0;
    int failed = 0;

    bool selected(const std::string& name) const;

    // Runs one case, if the filter selects it, and prints its line; the body
    // returns a detail for the line or throws a failure that says what went
    // wrong. False only when the case ran and failed.
    template <class body>
    bool run(const std::string& name, body&& check)
    {
        if (!selected(name))
            return true;
        bool ok = false;
        try {
            const std::string detail = check();
            ++passed;
            ok = true;
            std::printf("ok   %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
        } catch (const std::exception& fault) {
            ++failed;
            std::printf("FAIL %s: %s\n", name.c_str(), fault.what());
        }
        std::fflush(stdout);
        return ok;
    }
};

// Every case, or those the filter selects, once per daemon, each daemon's
// pass ending in its tally; true when every case passed and at least one ran.
bool run_suite(const suite_options& options, const std::vector<std::string>& daemons,
               source_keyboard& keyboard);

void machine_cases(suite_context& suite);
void identity_cases(suite_context& suite);
void key_cases(suite_context& suite);
void motion_cases(suite_context& suite);
void lifecycle_cases(suite_context& suite);
void keyboard_path_cases(suite_context& suite);
void burst_cases(suite_context& suite);
void resync_cases(suite_context& suite);
void fault_cases(suite_context& suite);
void startup_failure_cases(suite_context& suite);

} // namespace vm
