#pragma once

#include <cstddef>
#include <cstdint>

// Converts text as atoi does (leading white space, optional sign, decimal
// digits up to the first other character, 0 when no number starts the
// text), except that values beyond the 32-bit range saturate to its ends
// instead of being undefined.
int32_t parse_rate(const char* text);

enum class start_action {
    run,     // settings loaded: open the nodes and run
    usage,   // write the usage error on standard error, status 2
    help,    // print the help on standard output, status 0
    version, // print the version on standard output, status 0
};

struct command_line {
    start_action action;
    const char* keyboard_path; // points into argv (or at the built-in default)
    // On usage: what is wrong ("unknown key: "), or nullptr where the usage
    // line says it all (a refused rate); and the word it names, the
    // fault_word_length characters at fault_word, within argv.
    const char* fault;
    const char* fault_word;
    size_t fault_word_length;
};

constexpr char default_keyboard_path[] = "/dev/input/event0";

// The first line of every usage error and of the help.
extern const char usage_line[];

// Reads `tavrex-mouse [--keyboard PATH] [--toggle KEY] [--hold KEY] [--bind
// KEY=ACTION]... [--mode-led LED] [repeat-rate-hz]`. Only long options
// exist, in either form (`--keyboard PATH`, `--keyboard=PATH`), before or
// after the rate, and a name that only begins with one (`--keyboards`) is
// none; an argument that begins with one `-` is not an option, so `-5` is a
// negative rate. The first argument that is not an option is the rate;
// further ones are ignored. Options are read in order and the first
// `--help`, `--version` or faulty option decides; a later `--keyboard`,
// `--toggle`, `--hold` or `--mode-led` wins, as does a later `--bind` of
// the same key. Left Ctrl as the toggle or the hold key is a fault where it
// is read. Then, in whichever order the options came, a binding of the
// toggle, a hold key that is the toggle and a binding of the hold key are
// faults, in that order, and the rate counts only when all of that is
// right.
//
// KEY and NAME are a kernel name of a key or button in any case, with or
// without its KEY_ or BTN_ prefix (key_code_by_name), or, for a word of
// digits only, a code from 1 to KEY_MAX. ACTION is left-button,
// right-button, middle-button, up, down, left, right, up-left, up-right,
// down-left, down-right, scroll-up, scroll-down, scroll-left, scroll-right,
// drag, double-click, slow, key:NAME or self. LED is a kernel name of an
// LED in any case, with or without its LED_ prefix, or capslock, numlock or
// scrolllock (led_code_by_name).
//
// On `run` it has set repeat_rate_hz and repeat_interval_us (where a rate
// was given), toggle_key (KEY_OPTION unless --toggle names another),
// hold_key (0 unless --hold names one), mode_led (-1 unless --mode-led
// names one) and the whole of mouse mode's key table (binding_default for
// each key not bound); on any other action it has changed nothing. A rate
// of 0, which has no interval, is a usage error.
command_line load_settings(int argc, char** argv);

// The ACTION word that --bind reads for a binding of the buttons or the
// pointer ("left-button", "drag"), or nullptr for a key (key:NAME, self).
const char* action_name(uint16_t binding);

// Writes the help to fd: the usage line, then what each option and the
// rate mean.
void write_help(int fd);

// Writes the usage error of `command` to fd: the usage line, then, where
// there is a fault, one line that names it ("unknown key: KEY_FOO").
void write_usage_error(int fd, const command_line& command);
