/*
 * Builds the report of a broken check on standard error from a step label, a printf-style message
 * and the daemon's state, then ends the process.
 */
#include "violation.hpp"

#include "common/names.hpp"
#include "daemon/emulator_records.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void violation(const step_label& step, const char* format, ...)
{
    // The first match wins: `fixed` hides the index, and `all_up` is tested before `tick` and
    // `resync`, so a tick that also has `all_up` set prints as "every key up after it".
    std::fprintf(stderr, "\ntranslate_fuzzer: invariant broken at ");
    if (step.fixed != nullptr)
        std::fprintf(stderr, "%s: ", step.fixed);
    else if (step.all_up)
        std::fprintf(stderr, "step %zu (every key up after it): ", step.index);
    else if (step.tick)
        std::fprintf(stderr, "step %zu (tick): ", step.index);
    else if (step.resync && !step.released)
        std::fprintf(stderr, "step %zu (drop): ", step.index);
    else if (step.resync)
        std::fprintf(stderr, "step %zu (drop, release %s %d): ", step.index,
                     key_name(step.code).c_str(), step.value);
    else
        std::fprintf(stderr, "step %zu (%s %d): ", step.index, key_name(step.code).c_str(),
                     step.value);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    const state_record& s = emulator_state;
    std::fprintf(stderr,
                 "\n  state: mouse_mode %d modifiers %d held_directions %d held_scroll %d"
                 " step_x %d step_y %d accel_counter %u accel_multiplier %d quit_requested %d\n",
                 s.mouse_mode, s.modifiers, s.held_directions, s.held_scroll, s.step_x, s.step_y,
                 s.accel_counter, s.accel_multiplier, s.quit_requested);
    // abort need not flush streams, but stderr is unbuffered by default, so the report is already
    // out.
    std::abort();
}
