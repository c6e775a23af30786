/*
 * Picks cases by plain, case-sensitive substring, where one matching part is enough, and prints
 * the closing tally from the counters.
 */
#include "harness/case_runner.hpp"

namespace vm {

bool case_runner::selected(const std::string& name) const
{
    if (only.empty())
        return true;
    for (const auto& part : only)
        if (name.find(part) != std::string::npos)
            return true;
    return false;
}

void case_runner::print_tally() const
{
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
}

} // namespace vm
