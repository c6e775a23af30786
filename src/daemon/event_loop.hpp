#pragma once

#include "daemon/keyboard.hpp"

// Reads the keyboard in batches until the quit chord has been seen, and
// hands every record of each batch, the whole batch that holds the chord
// included, to the keyboard's drop filter (take_keyboard_record, then
// end_keyboard_read), which passes the key records on to the key
// translator. In mouse mode each read is preceded by the mouse-mode wait,
// which runs repeat_tick when a whole repeat interval passes without input.
// Where the device declares LEDs (emulator_state.device_leds) every wait
// watches the uinput handle too, and what it gives back goes to the
// keyboard through pass_lights, in either mode. The mode LED
// (show_mouse_mode) is set at the start and after each batch.
// `keyboard_fd` must be open and below FD_SETSIZE; `read_state` reads its
// key state (the daemon passes read_kernel_key_state). Returns 0 after the
// quit chord, or 1 after printing why the keyboard can no longer be read.
// The virtual device is left to the caller.
int run_event_loop(int keyboard_fd, key_state_reader read_state);
