#pragma once

#include <cstdint>

// One record of a key on motion direction `direction` (binding_up,
// binding_down, binding_left or binding_right; the arrows' in the built-in
// table): updates the held bit and the step of its axis, counts the motion
// and sends REL_Y and REL_X. The caller closes the report.
void motion_key_step(uint16_t direction, int32_t value);

// Counts one motion update while anything moves or is held, and resets the
// count at rest; the multiplier follows the count.
void update_acceleration(int32_t step_x, int32_t step_y);

// One more step of the held directions, as a whole motion report, then one
// more notch of the held wheel directions as a report of its own (see
// scroll_tick); nothing for what is not held.
void repeat_tick();

enum class wait_result { read_now, pass_done, failed };

// Mouse mode's wait for keyboard input, which doubles as the repeat timer:
// a whole interval without input runs repeat_tick. `failed` leaves errno
// set from select; an interrupted wait is `pass_done`.
wait_result mouse_mode_wait(int keyboard_fd);
