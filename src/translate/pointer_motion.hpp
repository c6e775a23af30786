#pragma once

#include <cstdint>

// One record of a key on the motion directions `directions` (bits of
// held_directions, at most one of each axis: an arrow's one, a diagonal's
// two): updates their held bits and the step of their axes, counts the
// motion and sends REL_Y and REL_X, as one report for both axes. The caller
// closes the report. While a slow key is down (slow_held) every motion
// report, a tick's too, moves 1 unit on each axis whose step is not 0, in
// its direction, whatever the multiplier.
void motion_key_step(int32_t directions, int32_t value);

// Counts one motion update while anything moves or is held, and resets the
// count at rest; the multiplier follows the count. While a slow key is down
// a motion update leaves the count as it is (a reset at rest still resets).
void update_acceleration(int32_t step_x, int32_t step_y);

// One more step of the held directions, as a whole motion report, then one
// more notch of the held wheel directions as a report of its own (see
// scroll_tick); nothing for what is not held.
void repeat_tick();
