#pragma once

// The keyboard's lights: the LEDs that readers set on the virtual device,
// passed on to the keyboard, and the LED that shows mouse mode. A grabbed
// keyboard takes LED writes from the grabbing handle alone, so both go
// through the daemon's own keyboard handle, which must be open for writing;
// a write it refuses is lost without a word.

#include <cstdint>

// The bit of LED `code` in a set of LEDs.
inline uint32_t led_bit(int32_t code)
{
    return uint32_t{1} << code;
}

// The LEDs the keyboard reports (EVIOCGBIT(EV_LED)), bit n for LED code n;
// none where the handle is not an evdev node.
uint32_t read_keyboard_leds(int keyboard_fd);

// One read of the uinput handle (emulator_state.uinput_fd), which gives back
// the LED records that readers made the device take: for every LED of
// emulator_state.device_leds among them, its last value (0 or 1) goes to
// the keyboard, all in one write closed by a SYN_REPORT; other records are
// passed over, and a read with none writes nothing. Returns false when the
// handle can no longer be read (an error but an interruption, or end of
// file), so that the caller stops watching it.
bool pass_lights(int keyboard_fd);

// Where --mode-led names an LED and it does not show the mode yet, writes
// the mode (1 in mouse mode, else 0) to that LED of the keyboard with a
// SYN_REPORT, in one write; otherwise does nothing.
void show_mouse_mode(int keyboard_fd);
