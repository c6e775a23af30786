#pragma once

#include "base/key_set.hpp"

#include <cstdint>
#include <linux/input.h>

// Tuning values: written once at start-up by the command line (settings),
// the rest built in; read by pointer motion, the key translator and the
// mouse-mode wait.
struct settings_record {
    int32_t repeat_interval_us = 50000; // the mouse-mode wait's limit; 0: none
    int32_t repeat_rate_hz = 20;        // the rate as the command line gave it
    uint32_t accel_divisor = 8;         // pointer motion: updates per multiplier step
    int32_t speed = 3;                  // pointer motion: displacement per step and axis
    int32_t toggle_key = KEY_OPTION;    // switches mouse mode; with left Ctrl, quits
    int32_t hold_key = 0;               // mouse mode while it is down; 0: none
    int32_t mode_led = -1;              // the keyboard's LED that shows mouse mode; -1: none
};

// Run-time state of the translation. The arrow bits: 1 up, 2 down, 4 left,
// 8 right.
struct state_record {
    // Written by the key translator; read by it, the event loop (the wait
    // comes first in mouse mode) and the resync's releases.
    int32_t mouse_mode = 0;
    int32_t modifiers = 0; // the key translator's: bit 2, left Ctrl is down
    // Pointer motion's (arrow step and repeat tick): which arrows drive the
    // ticks, the step of each axis, and the acceleration they build.
    int32_t held_directions = 0;
    int32_t step_x = 0;
    int32_t step_y = 0;
    uint32_t accel_counter = 0;
    int32_t accel_multiplier = 1;
    // Set by the key translator on the quit chord; read by the event loop.
    int32_t quit_requested = 0;
    // Set by main once the virtual device exists; every sender writes to it.
    int32_t uinput_fd = -1;
    // Scroll's (scroll key step and tick): the wheel directions that drive
    // the ticks, bits as the arrows'.
    int32_t held_scroll = 0;
    // The key translator's: the mode to return to at the hold key's
    // release, -1 while the hold key is up; and whether a drag key holds
    // the left button down (1) until its next press, a left-button release
    // or the end of mouse mode.
    int32_t mode_before_hold = -1;
    int32_t drag_latched = 0;
    // The LEDs the device declares (bit n: LED code n), whose changes the
    // uinput handle gives back: set by main, read by the event loop and the
    // lights.
    uint32_t device_leds = 0;
    // What the mode LED shows (0, 1; -1: not yet written): the lights'.
    int32_t mode_shown = -1;
};

// Mouse mode's key table by code (values in translate/binding.hpp), written
// by the command line and read by the translation. All zero, the built-in
// table, until the command line binds keys.
struct bindings_record {
    uint16_t mouse_key[KEY_MAX + 1];
};

// The keyboard room's view of its keyboard. All zero at start.
struct keys_record {
    // The codes handed to the key translator as down (1 or 2) and not yet
    // as up: written by forward_key, read by the resync after a drop.
    key_set down;
    // The kernel has dropped records and the report they broke has not
    // ended yet: written and read by the drop filter, across reads.
    int32_t dropping;
};

// What each key's press became (values in translate/binding.hpp, never
// binding_default; 0: no press noted), kept until the key's release, how
// many keys are down on each motion and wheel direction (index: binding -
// binding_up of the direction; a diagonal counts on both of its own), and
// how many slow keys are down. All zero at start: nothing is down. Written
// by key_action (translate/key_presses) at presses and releases; read by it
// and by motion_held, scroll_held and slow_held, for the key translator and
// pointer motion.
struct presses_record {
    uint16_t became[KEY_MAX + 1];
    uint16_t holders[8];
    uint16_t slow_holders;
};

// The one instance of each, constant-initialised so that each holds its
// initial values before main runs.
extern settings_record emulator_settings;
extern state_record emulator_state;
extern bindings_record emulator_bindings;
extern keys_record emulator_keys;
extern presses_record emulator_presses;
