#include "translate/key_presses.hpp"

#include "daemon/emulator_records.hpp"
#include "translate/binding.hpp"

namespace {

// A motion direction's count is at the index of its bit, which is that of
// its single-direction binding.
constexpr int directions = 4;
static_assert(up_bit == 1 << (binding_up - binding_up) &&
              down_bit == 1 << (binding_down - binding_up) &&
              left_bit == 1 << (binding_left - binding_up) &&
              right_bit == 1 << (binding_right - binding_up));

// One key more (+1) or fewer (-1) down on what `action` holds: each of its
// motion directions, its wheel direction, or slow.
void count_holder(uint16_t action, int delta)
{
    // A key sent as a code holds nothing.
    if (action < binding_up)
        return;
    const int32_t motion = motion_directions(action);
    for (int direction = 0; direction < directions; ++direction) {
        uint16_t& holders = emulator_presses.holders[direction];
        if ((motion & (1 << direction)) != 0)
            holders = static_cast<uint16_t>(holders + delta);
    }
    if (is_scroll(action)) {
        uint16_t& holders = emulator_presses.holders[action - binding_up];
        holders = static_cast<uint16_t>(holders + delta);
    }
    if (action == binding_slow)
        emulator_presses.slow_holders =
            static_cast<uint16_t>(emulator_presses.slow_holders + delta);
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
        count_holder(action, 1);
    } else if (value == 0 && noted != 0) {
        noted = 0;
        count_holder(action, -1);
    }
    return action;
}

int32_t motion_held(int32_t directions_asked)
{
    int32_t held = 0;
    for (int direction = 0; direction < directions; ++direction) {
        if (emulator_presses.holders[direction] != 0)
            held |= 1 << direction;
    }
    return held & directions_asked;
}

bool scroll_held(uint16_t binding)
{
    return is_scroll(binding) && emulator_presses.holders[binding - binding_up] != 0;
}

bool slow_held()
{
    return emulator_presses.slow_holders != 0;
}
