#include "translate/key_translator.hpp"

#include "daemon/emulator_records.hpp"
#include "translate/binding.hpp"
#include "translate/key_presses.hpp"
#include "translate/pointer_motion.hpp"
#include "translate/scroll.hpp"
#include "vdev/virtual_device.hpp"

namespace {

constexpr int32_t left_ctrl_bit = 2;
constexpr int32_t pressed = 1;

void send_key(uint16_t code, int32_t value)
{
    emit_event(emulator_state.uinput_fd, EV_KEY, code, value);
}

// Sends what the record becomes, without the closing SYN_REPORT; false
// when that is nothing at all, so that no empty report follows.
bool send_action(uint16_t action, int32_t value)
{
    // A key still down on a direction holds it: the direction is released
    // with the last of its keys, as one arrow held while either is down.
    if (value == 0 && direction_held(action))
        return false;
    if (is_motion(action)) {
        motion_key_step(action, value);
        return true;
    }
    if (is_scroll(action))
        return scroll_key_step(action, value);
    send_key(action, value);
    return true;
}

} // namespace

void handle_key(input_event event)
{
    const int32_t toggle = emulator_settings.toggle_key;
    // Only a press counts: an autorepeat of left Ctrl clears the bit like a
    // release, and holding the toggle key switches the mode once.
    if (event.code == KEY_LEFTCTRL) {
        if (event.value == pressed)
            emulator_state.modifiers |= left_ctrl_bit;
        else
            emulator_state.modifiers &= ~left_ctrl_bit;
    } else if (event.code == toggle && event.value == pressed) {
        // The chord forces mode on so that the flip below always ends it off.
        if (emulator_state.modifiers & left_ctrl_bit) {
            emulator_state.quit_requested = 1;
            emulator_state.mouse_mode = 1;
        }
        emulator_state.mouse_mode = emulator_state.mouse_mode == 1 ? 0 : 1;
    }

    if (event.code == toggle) {
        // KEY_OPTION lies outside the device's keys, so it has always gone
        // out unchanged and reached no reader. Any other toggle is a key that
        // readers know (Caps Lock would flip): none of its records is sent.
        if (toggle == KEY_OPTION) {
            send_key(event.code, event.value);
            emit_event(emulator_state.uinput_fd, EV_SYN, SYN_REPORT, 0);
        }
        return;
    }

    // A code beyond the key table has no binding and nothing to note; it
    // goes out as itself, never read as a binding value.
    if (event.code > KEY_MAX) {
        send_key(event.code, event.value);
        emit_event(emulator_state.uinput_fd, EV_SYN, SYN_REPORT, 0);
    } else if (send_action(key_action(event.code, event.value), event.value)) {
        emit_event(emulator_state.uinput_fd, EV_SYN, SYN_REPORT, 0);
    }
}
