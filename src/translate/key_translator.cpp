#include "translate/key_translator.hpp"

#include "daemon/emulator_records.hpp"
#include "translate/binding.hpp"
#include "translate/buttons.hpp"
#include "translate/key_presses.hpp"
#include "translate/mouse_mode.hpp"
#include "translate/pointer_motion.hpp"
#include "translate/scroll.hpp"
#include "vdev/virtual_device.hpp"

namespace {

constexpr int32_t left_ctrl_bit = 2;
constexpr int32_t pressed = 1;
constexpr int32_t released = 0;

void send_key(uint16_t code, int32_t value)
{
    emit_event(emulator_state.uinput_fd, EV_KEY, code, value);
}

// Sends what the record becomes, without the closing SYN_REPORT; false
// when that is nothing at all, so that no empty report follows.
bool send_action(uint16_t action, int32_t value)
{
    if (is_motion(action)) {
        // A key still down on a direction holds it: a direction is released
        // with the last of its keys, as one arrow held while either is down,
        // and a diagonal's release lets go of those of its two that no other
        // key holds.
        int32_t directions = motion_directions(action);
        if (value == released)
            directions &= ~motion_held(directions);
        if (directions == 0)
            return false;
        motion_key_step(directions, value);
        return true;
    }
    if (is_scroll(action))
        return !(value == released && scroll_held(action)) && scroll_key_step(action, value);
    switch (action) {
    case binding_drag: return drag_key_step(value);
    case binding_double_click: return double_click_key_step(value);
    case binding_slow: return false;
    default: break;
    }
    send_key(action, value);
    if (action == BTN_LEFT)
        left_button_sent(value);
    return true;
}

// The hold key: mouse mode from its press (or the autorepeat that stands
// for a lost one) to its release, which brings back the mode before it.
void hold_key_step(int32_t value)
{
    int32_t& before = emulator_state.mode_before_hold;
    if (value == released && before >= 0) {
        set_mouse_mode(before);
        before = -1;
    } else if ((value == pressed || value == 2) && before < 0) {
        before = emulator_state.mouse_mode;
        set_mouse_mode(1);
    }
}

} // namespace

void handle_key(input_event event)
{
    const int32_t toggle = emulator_settings.toggle_key;
    const int32_t hold = emulator_settings.hold_key;
    // Only the release clears the bit: a left Ctrl held before the toggle
    // goes on being down through the autorepeats that the kernel sends for
    // it from a quarter of a second on (input_start_autorepeat, at the
    // REP_DELAY of the keyboard, 250 ms by default). Holding the toggle key
    // switches the mode once.
    if (event.code == KEY_LEFTCTRL) {
        if (event.value == pressed)
            emulator_state.modifiers |= left_ctrl_bit;
        else if (event.value == released)
            emulator_state.modifiers &= ~left_ctrl_bit;
    } else if (event.code == toggle && event.value == pressed) {
        if (emulator_state.modifiers & left_ctrl_bit) {
            emulator_state.quit_requested = 1;
            set_mouse_mode(0);
        } else {
            set_mouse_mode(emulator_state.mouse_mode == 1 ? 0 : 1);
        }
    } else if (hold != 0 && event.code == hold) {
        // Like a toggle other than KEY_OPTION, a key that readers know: none
        // of its records is sent.
        hold_key_step(event.value);
        return;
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
