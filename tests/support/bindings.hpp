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
