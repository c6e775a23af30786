#include "translate/key_presses.hpp"

#include "daemon/emulator_records.hpp"
#include "translate/binding.hpp"

namespace {

bool is_direction(uint16_t binding)
{
    return is_motion(binding) || is_scroll(binding);
}

} // namespace

uint16_t key_action(uint16_t code, int32_t value)
{
    uint16_t& noted = emulator_presses.became[code];
    const uint16_t action =
        noted != 0 ? noted : (emulator_state.mouse_mode == 1 ? mouse_binding(code) : code);
    // The first record of a key seen down notes what it became: its press,
    // or an autorepeat where the press was lost (in a drop, or before
    // start), so that its release follows it too. Code 0 stays 0 in both
    // modes, so it needs no note (0 means none).
    if ((value == 1 || value == 2) && noted == 0 && action != 0) {
        noted = action;
        if (is_direction(action))
            ++emulator_presses.holders[action - binding_up];
    } else if (value == 0 && noted != 0) {
        noted = 0;
        if (is_direction(action))
            --emulator_presses.holders[action - binding_up];
    }
    return action;
}

bool direction_held(uint16_t binding)
{
    return is_direction(binding) && emulator_presses.holders[binding - binding_up] != 0;
}
