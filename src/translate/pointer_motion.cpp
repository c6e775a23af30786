#include "translate/pointer_motion.hpp"

#include "daemon/emulator_records.hpp"
#include "translate/binding.hpp"
#include "translate/key_presses.hpp"
#include "translate/scroll.hpp"
#include "vdev/virtual_device.hpp"

#include <linux/input.h>

namespace {

// A slow step: 1 unit the way `step` goes, or none.
int32_t unit_of(int32_t step)
{
    return step > 0 ? 1 : (step < 0 ? -1 : 0);
}

void send_motion()
{
    const int fd = emulator_state.uinput_fd;
    const int32_t multiplier = emulator_state.accel_multiplier;
    int32_t y = emulator_state.step_y * multiplier;
    int32_t x = emulator_state.step_x * multiplier;
    if (slow_held()) {
        y = unit_of(emulator_state.step_y);
        x = unit_of(emulator_state.step_x);
    }
    emit_event(fd, EV_REL, REL_Y, y);
    emit_event(fd, EV_REL, REL_X, x);
}

// One more step of the held directions, as a whole motion report.
void motion_tick()
{
    const int32_t held = emulator_state.held_directions;
    if (held == 0)
        return;
    const int32_t speed = emulator_settings.speed;
    // Opposite directions held together: down and right win. An axis with
    // no direction held keeps the step it had.
    if (held & up_bit)
        emulator_state.step_y = -speed;
    if (held & down_bit)
        emulator_state.step_y = speed;
    if (held & left_bit)
        emulator_state.step_x = -speed;
    if (held & right_bit)
        emulator_state.step_x = speed;

    update_acceleration(emulator_state.step_x, emulator_state.step_y);
    send_motion();
    emit_event(emulator_state.uinput_fd, EV_SYN, SYN_REPORT, 0);
}

} // namespace

void motion_key_step(int32_t directions, int32_t value)
{
    const int32_t speed = value != 0 ? emulator_settings.speed : 0;
    // The bits follow presses only, while the steps follow any non-zero
    // value: a kernel autorepeat (2) moves the pointer but stops driving
    // the ticks.
    if (value == 1)
        emulator_state.held_directions |= directions;
    else
        emulator_state.held_directions &= ~directions;
    if ((directions & (up_bit | down_bit)) != 0)
        emulator_state.step_y = (directions & up_bit) != 0 ? -speed : speed;
    if ((directions & (left_bit | right_bit)) != 0)
        emulator_state.step_x = (directions & left_bit) != 0 ? -speed : speed;

    update_acceleration(emulator_state.step_x, emulator_state.step_y);
    send_motion();
}

void update_acceleration(int32_t step_x, int32_t step_y)
{
    if (emulator_state.held_directions != 0 || step_x != 0 || step_y != 0) {
        if (!slow_held())
            ++emulator_state.accel_counter; // wraps to 0 after 2^32 - 1
    } else {
        emulator_state.accel_counter = 0;
    }
    emulator_state.accel_multiplier =
        static_cast<int32_t>(emulator_state.accel_counter / emulator_settings.accel_divisor + 1);
}

void repeat_tick()
{
    motion_tick();
    // The wheel's notch goes as a report of its own, after the motion's,
    // which stays the three records it always was.
    scroll_tick();
}
