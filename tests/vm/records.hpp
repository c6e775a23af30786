#pragma once
// Event records as a reader of an evdev node sees them, and their names.

#include <linux/input.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

struct record {
    std::uint16_t type;
    std::uint16_t code;
    std::int32_t value;
    friend bool operator==(const record&, const record&) = default;
};

// One report: the records a reader got before the report's SYN_REPORT,
// which closes it and is not kept.
using report = std::vector<record>;

constexpr record key(int code, int value)
{
    return {EV_KEY, static_cast<std::uint16_t>(code), value};
}

constexpr record rel(int code, int value)
{
    return {EV_REL, static_cast<std::uint16_t>(code), value};
}

// "EV_KEY BTN_LEFT 1", in the manner of an evtest log.
std::string describe(const record& r);
// "[EV_REL REL_Y -3, EV_REL REL_X 3]"
std::string describe(const report& r);
// Reports one after another; "nothing" for none.
std::string describe(const std::vector<report>& reports);

// "KEY_A" for a key code, or the number when it has no name here.
std::string key_name(int code);

} // namespace vm
