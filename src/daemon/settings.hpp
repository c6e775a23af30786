#pragma once

#include <cstdint>

// Converts text as atoi does (leading white space, optional sign, decimal
// digits up to the first other character, 0 when no number starts the
// text), except that values beyond the 32-bit range saturate to its ends
// instead of being undefined.
int32_t parse_rate(const char* text);

// Sets repeat_rate_hz and repeat_interval_us from the first argument after
// the program name; further arguments are ignored. Returns -1, changing
// nothing, when the rate is 0, which has no interval.
int load_settings(int argc, char** argv);
