/*
 * Stores the mode, ending a latched drag before mode 0 takes effect.
 */
#include "translate/mouse_mode.hpp"

#include "daemon/emulator_records.hpp"
#include "translate/buttons.hpp"

void set_mouse_mode(int32_t mode)
{
    if (mode == 0)
        release_drag();
    emulator_state.mouse_mode = mode;
}
