#include "translate/key_translator.hpp"

#include "daemon/emulator_records.hpp"
#include "translate/pointer_motion.hpp"
#include "vdev/virtual_device.hpp"

namespace {

constexpr int32_t left_ctrl_bit = 2;
constexpr int32_t pressed = 1;

void send_key(uint16_t code, int32_t value)
{
    emit_event(emulator_state.uinput_fd, EV_KEY, code, value);
}

// Mouse mode: three keys are buttons, Page Up/Down are F1/F5, the arrows
// move the pointer and every other key stays itself.
void send_mouse_mode_key(uint16_t code, int32_t value)
{
    switch (code) {
    case KEY_STOPCD: send_key(BTN_LEFT, value); break;
    case KEY_END: send_key(BTN_RIGHT, value); break;
    case KEY_PLAYCD: send_key(BTN_MIDDLE, value); break;
    case KEY_PAGEUP: send_key(KEY_F1, value); break;
    case KEY_PAGEDOWN: send_key(KEY_F5, value); break;
    case KEY_UP:
    case KEY_DOWN:
    case KEY_LEFT:
    case KEY_RIGHT: arrow_key_step(code, value); break;
    default: send_key(code, value); break;
    }
}

} // namespace

void handle_key(input_event event)
{
    // Only a press counts: an autorepeat of left Ctrl clears the bit like a
    // release, and holding the toggle key switches the mode once.
    if (event.code == KEY_LEFTCTRL) {
        if (event.value == pressed)
            emulator_state.modifiers |= left_ctrl_bit;
        else
            emulator_state.modifiers &= ~left_ctrl_bit;
    } else if (event.code == KEY_OPTION && event.value == pressed) {
        // The chord forces mode on so that the flip below always ends it off.
        if (emulator_state.modifiers & left_ctrl_bit) {
            emulator_state.quit_requested = 1;
            emulator_state.mouse_mode = 1;
        }
        emulator_state.mouse_mode = emulator_state.mouse_mode == 1 ? 0 : 1;
    }

    // The key that switched the mode is sent under the mode it has just set.
    if (emulator_state.mouse_mode != 1) {
        send_key(event.code, event.value);
    } else {
        send_mouse_mode_key(event.code, event.value);
    }
    emit_event(emulator_state.uinput_fd, EV_SYN, SYN_REPORT, 0);
}
