#pragma once

#include <climits>
#include <linux/input.h>

// A set of key codes 0 to KEY_MAX in the layout EVIOCGKEY and
// EVIOCGBIT(EV_KEY) fill: code c is
// bit c % word_bits of words[c / word_bits]. Words of unsigned long, as the
// kernel copies them (32-bit words for a 32-bit process on a 64-bit kernel).
// All zero is the empty set. has, add and remove ignore codes above KEY_MAX.
struct key_set {
    static constexpr unsigned word_bits = sizeof(unsigned long) * CHAR_BIT;
    unsigned long words[(KEY_MAX + word_bits) / word_bits];
};

inline unsigned long key_set_bit(unsigned code)
{
    return 1UL << (code % key_set::word_bits);
}

inline bool key_set_has(const key_set& keys, unsigned code)
{
    return code <= KEY_MAX && (keys.words[code / key_set::word_bits] & key_set_bit(code)) != 0;
}

inline void key_set_add(key_set& keys, unsigned code)
{
    if (code <= KEY_MAX)
        keys.words[code / key_set::word_bits] |= key_set_bit(code);
}

inline void key_set_remove(key_set& keys, unsigned code)
{
    if (code <= KEY_MAX)
        keys.words[code / key_set::word_bits] &= ~key_set_bit(code);
}
