/*
 * Packs key codes into a bit array and uses it to work out what the virtual device declares: fixed
 * codes first, then the keyboard's own, then bound ones.
 */
#include "device_keys.hpp"

#include "../daemon/emulator_records.hpp"
#include "../translate/binding.hpp"

namespace {

constexpr unsigned last_plain_key = 255;

unsigned long bit_of(unsigned code)
{
    // With 64-bit words BTN_LEFT (272) is bit 16 of word 4.
    return 1UL << (code % key_bits::word_bits);
}

bool in_button_range(unsigned code)
{
    return (code >= BTN_MISC && code < KEY_OK) ||
           (code >= BTN_TRIGGER_HAPPY && code <= BTN_TRIGGER_HAPPY40);
}

} // namespace

bool key_bits_has(const key_bits& keys, unsigned code)
{
    // The range test comes first, so a code past KEY_MAX reads as absent and never indexes beyond
    // the array.
    return code <= KEY_MAX && (keys.words[code / key_bits::word_bits] & bit_of(code)) != 0;
}

void key_bits_add(key_bits& keys, unsigned code)
{
    if (code <= KEY_MAX)
        keys.words[code / key_bits::word_bits] |= bit_of(code);
}

void device_keys(const key_bits& keyboard, key_bits& declared)
{
    // Emptied before `keyboard` is read, so the two must be different objects.
    declared = key_bits{};
    for (unsigned code = 0; code <= last_plain_key; ++code)
        key_bits_add(declared, code);
    key_bits_add(declared, BTN_LEFT);
    key_bits_add(declared, BTN_RIGHT);
    key_bits_add(declared, BTN_MIDDLE);

    const auto toggle = static_cast<unsigned>(emulator_settings.toggle_key);
    for (unsigned code = last_plain_key + 1; code <= KEY_MAX; ++code) {
        if (key_bits_has(keyboard, code) && code != toggle && !in_button_range(code))
            key_bits_add(declared, code);
    }
    for (uint16_t code = 0; code <= KEY_MAX; ++code) {
        const uint16_t bound = mouse_binding(code);
        // Values above KEY_MAX name actions, which no key bit can stand for.
        if (bound <= KEY_MAX && bound != code)
            key_bits_add(declared, bound);
    }
}

bool wheel_bound()
{
    for (uint16_t code = 0; code <= KEY_MAX; ++code) {
        if (is_scroll(mouse_binding(code)))
            return true;
    }
    return false;
}
