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

} // namespace

uint8_t step_reader::byte()
{
    return pos_ < size_ ? data_[pos_++] : 0;
}

int32_t step_reader::value(unsigned selector)
{
    if (selector < 3)
        return static_cast<int32_t>(selector);
    uint32_t raw = 0;
    for (unsigned shift = 0; shift < 32; shift += 8)
        raw |= static_cast<uint32_t>(byte()) << shift;
    return static_cast<int32_t>(raw);
}

void step_reader::bits(pool_bits& out, size_t pool_size)
{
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
        const uint8_t low = byte();
        out.code = static_cast<uint16_t>(low | byte() << 8);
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
