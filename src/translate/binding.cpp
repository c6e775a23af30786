/*
 * Resolves a key code to its mouse-mode action, with an entry in the shared binding table taking
 * precedence over the built-in switch.
 */
#include "translate/binding.hpp"

#include "daemon/emulator_records.hpp"

uint16_t mouse_binding(uint16_t code)
{
    // Must precede the look-up, as the code indexes mouse_key.
    if (code > KEY_MAX)
        return code;
    const uint16_t bound = emulator_bindings.mouse_key[code];
    // A key bound to its own code returns here, so KEY_UP can stay an arrow.
    if (bound != binding_default)
        return bound;
    switch (code) {
    case KEY_STOPCD: return BTN_LEFT;
    case KEY_END: return BTN_RIGHT;
    case KEY_PLAYCD: return BTN_MIDDLE;
    case KEY_PAGEUP: return KEY_F1;
    case KEY_PAGEDOWN: return KEY_F5;
    case KEY_UP: return binding_up;
    case KEY_DOWN: return binding_down;
    case KEY_LEFT: return binding_left;
    case KEY_RIGHT: return binding_right;
    default: return code;
    }
}
