/*
 * Decodes the fuzzer's bytes through one cursor that only moves forward, so a choice made early
 * decides how later bytes are read. setup() has to run first: it keeps its result in the reader,
 * and next() looks there when an opcode names a key of the set-up. The caller passes the present
 * pool size with each step, as it fixes how many bytes a drop's sets take. Bytes that run out in
 * mid-step read as zeros; only a missing opcode ends the session.
 */
#include "fuzz_steps.hpp"

#include <linux/input.h>

namespace {

// Codes where the translation branches, plus neighbours and extremes that
// must not: right Ctrl is a plain key, the button codes are outputs of the
// key table and must pass unchanged as inputs, 0 and 0xffff bound the code.
constexpr uint16_t role_codes[16] = {
    KEY_LEFTCTRL, KEY_OPTION, KEY_STOPCD,   KEY_END,   KEY_PLAYCD, KEY_PAGEUP,
    KEY_PAGEDOWN, KEY_UP,     KEY_LEFT,     KEY_RIGHT, KEY_DOWN,   KEY_RIGHTCTRL,
    KEY_HOME,     BTN_LEFT,   KEY_RESERVED, 0xffff,
};

constexpr unsigned custom_toggle = 3;
constexpr unsigned hold_follows = 0x20;
constexpr unsigned key_actions = 12; // action bytes 12-15 mod 32: key:TARGET
constexpr unsigned mouse_keys = 16;  // and from 16 on, the actions from up-left
constexpr unsigned mouse_key_count = 7;

bool bindable(uint16_t code)
{
    return code != KEY_RESERVED && code <= KEY_MAX;
}

} // namespace

uint16_t step_reader::key_choice()
{
    const uint8_t choice = byte();
    if (choice < 0x80)
        return role_codes[choice & 0x0f];
    // The low byte is read in a statement of its own: with both calls in one expression, C++ would
    // leave open which byte comes first.
    const uint8_t low = byte();
    return static_cast<uint16_t>(low | byte() << 8);
}

session_setup step_reader::setup()
{
    const uint8_t head = byte();
    session_setup& s = setup_;
    s = {};
    if ((head >> 3 & 3u) == custom_toggle) {
        const uint16_t toggle = key_choice();
        // Left Ctrl is the quit chord's own key, never the toggle.
        if (bindable(toggle) && toggle != KEY_LEFTCTRL)
            s.toggle = toggle;
    }
    if ((head & hold_follows) != 0) {
        const uint16_t hold = key_choice();
        if (bindable(hold) && hold != KEY_LEFTCTRL && hold != s.toggle)
            s.hold = hold;
    }
    s.count = head & 7u;
    for (size_t i = 0; i < s.count; ++i) {
        setup_binding& b = s.bindings[i];
        b.key = key_choice();
        const unsigned action = byte() & 0x1fu;
        // Relies on the enum's order from up_left to slow: 22 gives 6, slow, and 23 wraps round to
        // up_left.
        if (action >= mouse_keys)
            b.action = static_cast<bound_action>(static_cast<unsigned>(bound_action::up_left) +
                                                 (action - mouse_keys) % mouse_key_count);
        else if (action >= key_actions)
            b.action = bound_action::key;
        else
            b.action = static_cast<bound_action>(action);
        // A target's bytes are there only for a key action, so switching an action to or from it
        // shifts all that is read afterwards.
        b.target = b.action == bound_action::key ? key_choice() : 0;
        b.made = bindable(b.key) && b.key != s.toggle && b.key != s.hold &&
                 (b.action != bound_action::key || bindable(b.target));
    }
    return s;
}

uint8_t step_reader::byte()
{
    return pos_ < size_ ? data_[pos_++] : 0;
}

int32_t step_reader::value(unsigned selector)
{
    if (selector < 3)
        return static_cast<int32_t>(selector);
    // Built unsigned, as a byte of 0x80 or more shifted up by 24 would leave int's range; the
    // bytes fe ff ff ff give -2.
    uint32_t raw = 0;
    for (unsigned shift = 0; shift < 32; shift += 8)
        raw |= static_cast<uint32_t>(byte()) << shift;
    return static_cast<int32_t>(raw);
}

void step_reader::bits(pool_bits& out, size_t pool_size)
{
    // The array has room for the codes 0 to KEY_MAX, so pool_size may be at most KEY_MAX + 1. Nine
    // codes take two bytes; the rest of the array keeps the zeros next() put there.
    for (size_t i = 0; i < (pool_size + 7) / 8; ++i)
        out[i] = byte();
}

bool step_reader::next(step& out, size_t pool_size)
{
    if (pos_ >= size_)
        return false;
    const uint8_t op = byte();
    out = {};
    if (op < 0x40) {
        out.kind = step_kind::key;
        out.code = role_codes[op & 0x0f];
        out.value = value((op >> 4) & 3u);
    } else if (op < 0x80) {
        out.kind = step_kind::key;
        const unsigned which = (op >> 2) & 0x0fu;
        if (which == 0) {
            const uint8_t low = byte();
            out.code = static_cast<uint16_t>(low | byte() << 8);
        } else {
            const size_t keys = 1 + setup_.count + (setup_.hold != 0 ? 1 : 0);
            // With two bindings and a hold key, keys is 4: opcode 0x50 has which 4, so key 3, the
            // hold key, and which 5 wraps to the toggle.
            const size_t key = (which - 1) % keys;
            if (key == 0)
                out.code = setup_.toggle;
            else if (key <= setup_.count)
                out.code = setup_.bindings[key - 1].key;
            else
                out.code = setup_.hold;
        }
        out.value = value(op & 3u);
    } else if (op < 0xbf) {
        out.kind = step_kind::ticks;
        out.count = (op & 0x3fu) + 1;
    } else if (op == 0xbf) {
        out.kind = step_kind::long_hold;
        out.count = byte();
    } else if (op < 0xe0) {
        out.kind = step_kind::toggle;
    } else {
        out.kind = step_kind::drop;
        out.state_known = (op & 3u) != 3;
        out.spares = (op & 4u) != 0;
        if (out.state_known)
            bits(out.state, pool_size);
        if (out.spares)
            bits(out.spared, pool_size);
    }
    return true;
}
