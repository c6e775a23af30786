#pragma once

#include <climits>
#include <linux/input.h>

// A set of key codes 0 to KEY_MAX in the layout EVIOCGBIT(EV_KEY) fills:
// code c is bit c % word_bits of words[c / word_bits], in words of unsigned
// long as the kernel copies them (32-bit words for a 32-bit process on a
// 64-bit kernel).
struct key_bits {
    static constexpr unsigned word_bits = sizeof(unsigned long) * CHAR_BIT;
    unsigned long words[(KEY_MAX + word_bits) / word_bits];
};

bool key_bits_has(const key_bits& keys, unsigned code);
void key_bits_add(key_bits& keys, unsigned code);

// The key codes the virtual device declares: every code from 0 to 255 and
// the three buttons; every code above 255 in `keyboard` (the source
// keyboard's own) except the toggle key and the button ranges BTN_MISC to
// KEY_OK - 1 and BTN_TRIGGER_HAPPY to BTN_TRIGGER_HAPPY40, which would make
// clients take the device for a joystick, tablet or gamepad; and every
// code a key is bound to be sent as, whatever its range. A key bound to
// its own code stays itself and adds nothing.
void device_keys(const key_bits& keyboard, key_bits& declared);

// Whether some key is bound to a wheel direction: only then does the
// device declare the wheel axes.
bool wheel_bound();
