#include "settings.hpp"

#include "emulator_records.hpp"

namespace {

constexpr int32_t min_interval_us = 10000;

bool is_c_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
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

int load_settings(int argc, char** argv)
{
    if (argc <= 1)
        return 0;
    const int32_t rate = parse_rate(argv[1]);
    if (rate == 0)
        return -1;
    emulator_settings.repeat_rate_hz = rate;
    if (rate < 0) {
        emulator_settings.repeat_interval_us = 0;
        return 0;
    }
    const int32_t interval = 1000000 / rate;
    emulator_settings.repeat_interval_us = interval < min_interval_us ? min_interval_us : interval;
    return 0;
}
