#pragma once
// What every group of cases gets: the daemon under test, the source
// keyboard, and the tally that ends in the closing "N passed, N failed".

#include <cstdio>
#include <exception>
#include <string>

#include "source_keyboard.hpp"

namespace vm {

struct suite_context {
    std::string daemon;         // path of the daemon binary under test
    std::string evemu_describe; // independent reader of the identity, or ""
    source_keyboard& keyboard;
    int passed = 0;
    int failed = 0;

    // Runs one case and prints its line; the body returns a detail for the
    // line or throws a failure that says what went wrong.
    template <class body>
    void run(const std::string& name, body&& check)
    {
        try {
            const std::string detail = check();
            ++passed;
            std::printf("ok   %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
        } catch (const std::exception& fault) {
            ++failed;
            std::printf("FAIL %s: %s\n", name.c_str(), fault.what());
        }
        std::fflush(stdout);
    }
};

void identity_cases(suite_context& suite);
void key_cases(suite_context& suite);
void motion_cases(suite_context& suite);
void lifecycle_cases(suite_context& suite);
void burst_cases(suite_context& suite);
void resync_cases(suite_context& suite);
void fault_cases(suite_context& suite);
void startup_failure_cases(suite_context& suite);

} // namespace vm
