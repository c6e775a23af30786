#include "translate/buttons.hpp"

#include "daemon/emulator_records.hpp"
#include "vdev/virtual_device.hpp"

#include <linux/input.h>

namespace {

constexpr int32_t pressed = 1;

void send_left_button(int32_t value)
{
    emit_event(emulator_state.uinput_fd, EV_KEY, BTN_LEFT, value);
}

void end_report()
{
    emit_event(emulator_state.uinput_fd, EV_SYN, SYN_REPORT, 0);
}

} // namespace

bool drag_key_step(int32_t value)
{
    if (value != pressed)
        return false;
    if (emulator_state.drag_latched != 0) {
        send_left_button(0);
        emulator_state.drag_latched = 0;
        return true;
    }
    // Outside mouse mode the latch could outlast every key, with nothing
    // left to let go of it.
    if (emulator_state.mouse_mode != 1)
        return false;
    send_left_button(1);
    emulator_state.drag_latched = 1;
    return true;
}

bool double_click_key_step(int32_t value)
{
    if (value != pressed)
        return false;
    // Each record its own report: a reader sees four changes of the button.
    send_left_button(1);
    end_report();
    send_left_button(0);
    end_report();
    send_left_button(1);
    end_report();
    send_left_button(0);
    emulator_state.drag_latched = 0;
    return true;
}

void left_button_sent(int32_t value)
{
    if (value == 0)
        emulator_state.drag_latched = 0;
}

void release_drag()
{
    if (emulator_state.drag_latched == 0)
        return;
    send_left_button(0);
    end_report();
    emulator_state.drag_latched = 0;
}
