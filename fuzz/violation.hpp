#pragma once

#include <cstddef>
#include <cstdint>

// Which step of the input a check is about. Put into words only when a
// check fails, so that the run pays nothing for it.
struct step_label {
    const char* fixed = nullptr; // a phase before the steps: "set-up", "start"
    size_t index = 0;
    bool tick = false;
    bool resync = false;   // a drop's resync
    bool released = false; // resync: `code` and `value` are the release at fault
    bool all_up = false;   // the check once the step has left every key up
    uint16_t code = 0;     // the key record's, when neither a tick nor a resync
    int32_t value = 0;
};

// Ends the run on a broken invariant: prints which step of the input broke
// what, with the daemon's state, then aborts so that libFuzzer keeps the
// input as a crash.
[[noreturn]] __attribute__((format(printf, 2, 3))) void violation(const step_label& step,
                                                                  const char* format, ...);
