#pragma once

#include <cstdint>

// Switches mouse mode on (1) or off (0): the one place that writes
// emulator_state.mouse_mode. Leaving mouse mode lets go of a latched drag
// first (release_drag), so that no button stays down with mouse mode off.
void set_mouse_mode(int32_t mode);
