#pragma once

#include <climits>
#include <linux/input.h>

// A set of key codes 0 to KEY_MAX in the layout EVIOCGKEY fills: code c is
// bit c % word_bits of words[c / word_bits]. Words of unsigned long, as the
// kernel copies them (32-bit words for a 32-bit process on a 64-bit kernel).
struct key_set {
    static constexpr unsigned word_bits = sizeof(unsigned long) * CHAR_BIT;
    unsigned long words[(KEY_MAX + word_bits) / word_bits];
};

bool key_set_has(const key_set& keys, unsigned code);
void key_set_add(key_set& keys, unsigned code);

// Hands one EV_KEY record of the keyboard to handle_key and notes its code
// as handled down (value 1 or 2) or up (0); other values leave the note as
// it was. Codes above KEY_MAX are handed on but not noted.
void forward_key(input_event event);

// Hands handle_key a release (value 0), in the order of the codes, of every
// code noted down that `keyboard` has up and `spared` does not hold, as if
// the keyboard had sent it; the release is noted like any other. A null
// `keyboard` stands for a key state that could not be read: every code noted
// down counts as up. A null `spared` spares nothing.
void release_keys_up(const key_set* keyboard, const key_set* spared);

// Reads the keyboard's key state; false, with `keyboard` untouched, when the
// handle has none (it is not an evdev node).
bool read_key_state(int keyboard_fd, key_set& keyboard);

// Forgets every code noted down, as at process start: for tests and fuzz
// runs that start afresh in one process.
void forget_keys_down();
