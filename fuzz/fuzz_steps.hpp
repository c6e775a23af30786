#pragma once

// Turns a fuzzer input into the set-up of a session (its toggle key and its
// mouse-mode bindings, as the command line would have set them) and the
// steps of its key session. Each part is a byte or a few, so that a seed
// can be written by hand as a short hex string.
//
// The set-up comes first:
//
//   byte 0     bits 0-2: how many bindings follow, 0 to 7; bits 3-4: 3 = a
//              toggle key follows as a key choice (below), else the toggle
//              is KEY_OPTION; bit 5: a hold key follows as a key choice
//              (after the toggle's), else there is none; bits 6-7 are free.
//              A seed of the plain daemon starts with 00.
//   a binding  a key choice, then an action byte: its value mod 32 is
//              left-button, right-button, middle-button, up, down, left,
//              right, scroll-up, scroll-down, scroll-left, scroll-right,
//              self, 12-15 key:TARGET with TARGET a key choice after it,
//              and from 16 on, mod 7 from there, up-left, up-right,
//              down-left, down-right, drag, double-click, slow.
//
// A key choice is one byte: below 0x80, role_codes[byte & 15] (see
// fuzz_steps.cpp), else two more bytes, the code little-endian. A choice
// the command line would refuse leaves the part out: a toggle of 0, above
// KEY_MAX or left Ctrl stays KEY_OPTION; a hold key of 0, above KEY_MAX,
// left Ctrl or the toggle is none; a binding of 0 or above KEY_MAX, of the
// toggle or the hold key, or to such a target is not made (but its key
// stays the binding's key for the steps below). A later binding of a key
// wins.
//
// Then one opcode byte per step:
//
//   0x00-0x3f  a key with a role: code from the low four bits (see
//              role_codes in fuzz_steps.cpp), value from bits 4-5:
//              0, 1, 2, or 3 = four more bytes, little-endian
//   0x40-0x7f  value from bits 0-1 as above; bits 2-5 choose the code:
//              0 = any code, two more bytes, little-endian; 1 to 15 = a key
//              of the set-up, (bits 2-5 - 1) mod (1 + bindings, + 1 with a
//              hold key): 0 is the toggle, i the key of the i-th binding,
//              and 1 + bindings the hold key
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

// What a binding makes of its key in mouse mode, in the command line's words.
enum class bound_action {
    left_button,
    right_button,
    middle_button,
    up,
    down,
    left,
    right,
    scroll_up,
    scroll_down,
    scroll_left,
    scroll_right,
    self,
    key, // key:TARGET
    up_left,
    up_right,
    down_left,
    down_right,
    drag,
    double_click,
    slow,
};

struct setup_binding {
    uint16_t key;
    bound_action action;
    uint16_t target; // key
    bool made;       // false: the command line would have refused it
};

constexpr size_t most_bindings = 7;

struct session_setup {
    uint16_t toggle = KEY_OPTION;
    uint16_t hold = 0; // 0: none
    size_t count = 0;  // bindings read, made or not
    std::array<setup_binding, most_bindings> bindings{};
};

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

    // The set-up at the start of the input; read it once, before any step.
    session_setup setup();

    // The next step, or false at the end of the input. `pool_size` is the
    // size of the session's pool now, which a drop's sets depend on.
    bool next(step& out, size_t pool_size);

private:
    uint8_t byte();
    uint16_t key_choice();
    int32_t value(unsigned selector);
    void bits(pool_bits& out, size_t pool_size);

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    session_setup setup_;
};
