#pragma once
// The runner of every group of cases, the suite's and the boot cases': the
// case filter, the one place a case's line is printed, and the tally that
// ends in the closing "N passed, N failed".

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace vm {

struct case_runner {
    std::vector<std::string> only; // run the cases whose name holds one of these; all when empty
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

    // Prints "N passed, N failed".
    void print_tally() const;
    // Every case that ran passed, and at least one ran.
    bool all_passed() const { return failed == 0 && passed > 0; }
};

} // namespace vm
