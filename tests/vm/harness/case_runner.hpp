#pragma once
// The runner of every group of cases, the suite's and the boot cases': the
// case filter, the one place a case's line is printed, and the tally that
// ends in the closing "N passed, N failed".

#include <chrono>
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
    // wrong. The line ends with the case's own time in brackets, so that a
    // slow case shows in any log. False only when the case ran and failed.
    template <class body>
    bool run(const std::string& name, body&& check)
    {
        if (!selected(name))
            return true;
        bool ok = false;
        const auto started = std::chrono::steady_clock::now();
        try {
            const std::string detail = check();
            ++passed;
            ok = true;
            std::printf("ok   %s%s%s [%.1f s]\n", name.c_str(), detail.empty() ? "" : ": ",
                        detail.c_str(), elapsed_seconds(started));
        } catch (const std::exception& fault) {
            ++failed;
            std::printf("FAIL %s: %s [%.1f s]\n", name.c_str(), fault.what(),
                        elapsed_seconds(started));
        }
        std::fflush(stdout);
        return ok;
    }

    static double elapsed_seconds(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Prints "N passed, N failed".
    void print_tally() const;
    // Every case that ran passed, and at least one ran.
    bool all_passed() const { return failed == 0 && passed > 0; }
};

} // namespace vm
