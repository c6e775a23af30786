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
//   0xc0-0xdf  the toggle key pressed and released
//   0xe0-0xff  a drop: the kernel lost records, and the daemon compares its
//              keys with the keyboard's key state. Bits 0-1: 3 = the state
//              cannot be read, else the state follows as one bit per code of
//              the session's pool (below), set = down. Bit 2: a set of codes
//              to spare (named by records after the drop) follows, in the
//              same layout. Bits 3-4 are free.
//
// The pool is every code from 0 to KEY_MAX that a key step of this input has
// handed on so far, in the order of first use: bit k of the i-th byte of a
// set stands for the pool's code 8i + k. Codes outside the pool are up and
// not spared; a set takes (pool size + 7) / 8 bytes, none while the pool is
// empty.
//
// Bytes missing at the end of the input read as 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <linux/input.h>

enum class step_kind { key, ticks, long_hold, toggle, drop };

// The bits of a set over the pool, as read from the input.
using pool_bits = std::array<uint8_t, (KEY_MAX + 8) / 8>;

struct step {
    step_kind kind;
    uint16_t code;    // key
    int32_t value;    // key
    uint32_t count;   // ticks; long_hold: distance of the counter below 2^32 - 1
    bool state_known; // drop: false when the state cannot be read
    bool spares;      // drop: `spared` holds codes to spare
    pool_bits state;  // drop, when state_known
    pool_bits spared; // drop, when spares
};

class step_reader {
public:
    step_reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next step, or false at the end of the input. `pool_size` is the
    // size of the session's pool now, which a drop's sets depend on.
    bool next(step& out, size_t pool_size);

private:
    uint8_t byte();
    int32_t value(unsigned selector);
    void bits(pool_bits& out, size_t pool_size);

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
