/*
 * Plays packet steps against one running daemon, whose state carries from step to step, and stops
 * at the first mismatch.
 */
#include "cases/recipe_steps.hpp"

#include <cstdio>

namespace vm {

report notch(int sign)
{
    // 120 high-resolution units make one notch, so -1 gives -1 and -120.
    return {rel(REL_WHEEL, sign), rel(REL_WHEEL_HI_RES, 120 * sign)};
}

void log_step(const std::string& what, const std::string& seen)
{
    std::printf("     | %s: %s\n", what.c_str(), seen.c_str());
    std::fflush(stdout);
}

void run_steps(daemon_fixture& daemon, const std::vector<recipe_step>& steps)
{
    for (const auto& step : steps) {
        const auto got = daemon.round_trip(step.sent);
        // Logged before the check, so a failing step still shows what came back.
        log_step(step.what, describe(got));
        try {
            expect_reports(got, step.want);
        } catch (const failure& fault) {
            throw failure(std::string(step.what) + ": " + fault.what());
        }
    }
}

std::string command_line(const std::vector<std::string>& args)
{
    std::string line = "tavrex-mouse";
    // Joined without quoting: an argument holding a space reads as two.
    for (const auto& word : args)
        line += " " + word;
    return line;
}

} // namespace vm
