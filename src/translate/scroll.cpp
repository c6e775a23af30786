#include "translate/scroll.hpp"

#include "daemon/emulator_records.hpp"
#include "translate/binding.hpp"
#include "vdev/virtual_device.hpp"

#include <linux/input.h>

namespace {

// The high-resolution axes count 120 to a notch (the kernel's
// Documentation/input/event-codes.rst). Newer pointer stacks read only
// those and drop a wheel that lacks them, older ones only the plain axes.
constexpr int32_t hi_res_per_notch = 120;

// One notch on the wheel `axis` (REL_WHEEL or REL_HWHEEL), `sign` +1 or -1:
// up and right are positive.
void send_notch(uint16_t axis, uint16_t hi_res_axis, int32_t sign)
{
    const int fd = emulator_state.uinput_fd;
    emit_event(fd, EV_REL, axis, sign);
    emit_event(fd, EV_REL, hi_res_axis, sign * hi_res_per_notch);
}

void send_vertical(int32_t sign)
{
    send_notch(REL_WHEEL, REL_WHEEL_HI_RES, sign);
}

void send_horizontal(int32_t sign)
{
    send_notch(REL_HWHEEL, REL_HWHEEL_HI_RES, sign);
}

} // namespace

bool scroll_key_step(uint16_t direction, int32_t value)
{
    int32_t bit = 0;
    switch (direction) {
    case binding_scroll_up: bit = up_bit; break;
    case binding_scroll_down: bit = down_bit; break;
    case binding_scroll_left: bit = left_bit; break;
    case binding_scroll_right: bit = right_bit; break;
    default: return false;
    }

    if (value == 1)
        emulator_state.held_scroll |= bit;
    else
        emulator_state.held_scroll &= ~bit;
    if (value == 0)
        return false;

    switch (bit) {
    case up_bit: send_vertical(1); break;
    case down_bit: send_vertical(-1); break;
    case left_bit: send_horizontal(-1); break;
    default: send_horizontal(1); break;
    }
    return true;
}

void scroll_tick()
{
    const int32_t held = emulator_state.held_scroll;
    if (held == 0)
        return;
    if (held & (up_bit | down_bit))
        send_vertical((held & down_bit) != 0 ? -1 : 1);
    if (held & (left_bit | right_bit))
        send_horizontal((held & right_bit) != 0 ? 1 : -1);
    emit_event(emulator_state.uinput_fd, EV_SYN, SYN_REPORT, 0);
}
