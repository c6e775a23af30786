#include "daemon/settings.hpp"

#include "daemon/emulator_records.hpp"

#include <cstring>

namespace {

constexpr int32_t min_interval_us = 10000;
constexpr char keyboard_option[] = "--keyboard";
constexpr size_t keyboard_option_length = sizeof keyboard_option - 1;

bool is_c_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_option(const char* arg)
{
    return arg[0] == '-' && arg[1] == '-';
}

// What to do instead of running; the path does not matter then.
command_line stop_with(start_action action)
{
    return {action, default_keyboard_path};
}

void set_rate(int32_t rate)
{
    emulator_settings.repeat_rate_hz = rate;
    if (rate < 0) {
        emulator_settings.repeat_interval_us = 0;
        return;
    }
    const int32_t interval = 1000000 / rate;
    emulator_settings.repeat_interval_us = interval < min_interval_us ? min_interval_us : interval;
}

} // namespace

int32_t parse_rate(const char* text)
{
    while (is_c_space(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';

    // Accumulate the magnitude in 64 bits and stop growing it once it is
    // past the 32-bit range, so any number of digits is safe.
    constexpr int64_t limit = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (*text - '0');
    }
    if (negative)
        return magnitude >= limit ? INT32_MIN : static_cast<int32_t>(-magnitude);
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

command_line load_settings(int argc, char** argv)
{
    const char* keyboard_path = default_keyboard_path;
    const char* rate_text = nullptr;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!is_option(arg)) {
            if (rate_text == nullptr)
                rate_text = arg;
            continue;
        }
        if (strcmp(arg, "--help") == 0)
            return stop_with(start_action::help);
        if (strcmp(arg, "--version") == 0)
            return stop_with(start_action::version);
        if (strncmp(arg, keyboard_option, keyboard_option_length) != 0)
            return stop_with(start_action::usage);

        // As getopt_long takes a required argument: after `=`, or the whole
        // next argument, whatever it looks like. Unlike getopt_long, no
        // option may be abbreviated.
        const char* rest = arg + keyboard_option_length;
        const char* path = nullptr;
        if (*rest == '=')
            path = rest + 1;
        else if (*rest != '\0')
            return stop_with(start_action::usage); // --keyboardX
        else if (i + 1 < argc)
            path = argv[++i];
        else
            return stop_with(start_action::usage);
        if (*path == '\0')
            return stop_with(start_action::usage);
        keyboard_path = path;
    }

    if (rate_text != nullptr) {
        const int32_t rate = parse_rate(rate_text);
        if (rate == 0)
            return stop_with(start_action::usage);
        set_rate(rate);
    }
    return {start_action::run, keyboard_path};
}
