#pragma once
// Mouse-mode bindings as a test sets them, in the command line's place.
// Needs the product (link tavrex_core); reset_records clears them.

#include "daemon/emulator_records.hpp"
#include "translate/binding.hpp"

#include <cstdint>
#include <vector>

// KEY does ACTION in mouse mode: a code it is sent as, or one of
// binding_up ... binding_scroll_right.
struct key_binding {
    uint16_t key;
    uint16_t action;
};

inline void bind_keys(const std::vector<key_binding>& bindings)
{
    for (const key_binding& b : bindings)
        emulator_bindings.mouse_key[b.key] = b.action;
}

// The numeric keypad's recipe of the man page: 8, 2, 4 and 6 and the
// diagonals 7, 9, 1 and 3 move, 5 clicks, - and * are the right and middle
// buttons, 0 drags, + double-clicks, . is slow, / and Enter are the wheel.
inline const std::vector<key_binding> keypad_recipe_bindings = {
    {KEY_KP8, binding_up},
    {KEY_KP2, binding_down},
    {KEY_KP4, binding_left},
    {KEY_KP6, binding_right},
    {KEY_KP7, binding_up_left},
    {KEY_KP9, binding_up_right},
    {KEY_KP1, binding_down_left},
    {KEY_KP3, binding_down_right},
    {KEY_KP5, BTN_LEFT},
    {KEY_KPMINUS, BTN_RIGHT},
    {KEY_KPASTERISK, BTN_MIDDLE},
    {KEY_KP0, binding_drag},
    {KEY_KPPLUS, binding_double_click},
    {KEY_KPDOT, binding_slow},
    {KEY_KPSLASH, binding_scroll_up},
    {KEY_KPENTER, binding_scroll_down},
};
