#pragma once

#include <cstdint>

// One record of a key on wheel direction `direction` (binding_scroll_up to
// binding_scroll_right). A press (1) or an autorepeat (any other non-zero
// value) sends one notch of that direction, without the closing
// SYN_REPORT, and returns true; the held bit follows presses only, so an
// autorepeat hands the repeat over to the keyboard. A release (0) clears
// the bit, sends nothing and returns false. Scroll has no acceleration.
bool scroll_key_step(uint16_t direction, int32_t value);

// One more notch of the held wheel directions, as one report closed by its
// own SYN_REPORT: vertical before horizontal, and of opposite directions
// held together down and right win, as for the arrows. Nothing when no
// wheel direction is held.
void scroll_tick();
