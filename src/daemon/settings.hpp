#pragma once

#include <cstdint>

// Converts text as atoi does (leading white space, optional sign, decimal
// digits up to the first other character, 0 when no number starts the
// text), except that values beyond the 32-bit range saturate to its ends
// instead of being undefined.
int32_t parse_rate(const char* text);

enum class start_action {
    run,     // settings loaded: open the nodes and run
    usage,   // print the usage line on standard error, status 2
    help,    // print the help on standard output, status 0
    version, // print the version on standard output, status 0
};

struct command_line {
    start_action action;
    const char* keyboard_path; // points into argv (or at the built-in default)
};

constexpr char default_keyboard_path[] = "/dev/input/event0";

// Reads `tavrex-mouse [--keyboard PATH] [repeat-rate-hz]`. Only long
// options exist, in either form (`--keyboard PATH`, `--keyboard=PATH`),
// before or after the rate; an argument that begins with one `-` is not an
// option, so `-5` is a negative rate. The first argument that is not an
// option is the rate; further ones are ignored. Options are read in order
// and the first `--help`, `--version` or faulty option decides; the rate
// counts only when the options are all right.
//
// On `run` it has set repeat_rate_hz and repeat_interval_us; on any other
// action it has changed nothing. A rate of 0, which has no interval, is a
// usage error.
command_line load_settings(int argc, char** argv);
