#pragma once

// Turns a fuzzer input into the steps of a key session. One opcode byte per
// step, so that a seed can be written by hand as a short hex string:
//
//   0x00-0x3f  a key with a role: code from the low four bits (see
//              role_codes in fuzz_steps.cpp), value from bits 4-5:
//              0, 1, 2, or 3 = four more bytes, little-endian
//   0x40-0x7f  any code: two more bytes, little-endian; value from bits 0-1
//              as above
//   0x80-0xbe  1 to 63 ticks of the repeat timer
//   0xbf       a very long hold: the motion counter jumps to 2^32 - 1 minus
//              the next byte, as after about four billion motion updates
//   0xc0-0xff  the toggle key pressed and released
//
// Bytes missing at the end of the input read as 0.

#include <cstddef>
#include <cstdint>

enum class step_kind { key, ticks, long_hold, toggle };

struct step {
    step_kind kind;
    uint16_t code;  // key
    int32_t value;  // key
    uint32_t count; // ticks; long_hold: distance of the counter below 2^32 - 1
};

class step_reader {
public:
    step_reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next step, or false at the end of the input.
    bool next(step& out);

private:
    uint8_t byte();
    int32_t value(unsigned selector);

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
