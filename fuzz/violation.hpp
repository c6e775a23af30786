#pragma once

// Ends the run on a broken invariant: prints which step of the input broke
// what, with the daemon's state, then aborts so that libFuzzer keeps the
// input as a crash.
[[noreturn]] __attribute__((format(printf, 2, 3))) void violation(const char* step,
                                                                  const char* format, ...);
