#pragma once

#include <cstdint>
#include <linux/input.h>

// Tuning values. Written once at start-up from the command line; the rest
// are built in.
struct settings_record {
    int32_t repeat_interval_us = 50000; // 0: the mouse-mode wait has no time limit
    int32_t repeat_rate_hz = 20;
    uint32_t accel_divisor = 8;      // motion updates per step of the multiplier
    int32_t speed = 3;               // displacement per step and axis
    int32_t toggle_key = KEY_OPTION; // switches mouse mode; with left Ctrl, quits
};

// Run-time state shared by the event loop, the key translator and pointer
// motion. The arrow bits: 1 up, 2 down, 4 left, 8 right.
struct state_record {
    int32_t mouse_mode = 0;
    int32_t modifiers = 0; // bit 2: left Ctrl is down
    int32_t held_directions = 0;
    int32_t step_x = 0;
    int32_t step_y = 0;
    uint32_t accel_counter = 0;
    int32_t accel_multiplier = 1;
    int32_t quit_requested = 0;
    int32_t uinput_fd = -1;
    int32_t held_scroll = 0; // wheel directions held, bits as the arrows'
};

// Mouse mode's key table by code (values in translate/binding.hpp). All
// zero, the built-in table, until the command line binds keys.
struct bindings_record {
    uint16_t mouse_key[KEY_MAX + 1];
};

// What each key's press became (values in translate/binding.hpp, never
// binding_default; 0: no press noted), kept until the key's release, and
// how many keys are down on each motion and wheel direction (index:
// binding - binding_up). All zero at start: nothing is down.
struct presses_record {
    uint16_t became[KEY_MAX + 1];
    uint16_t holders[8];
};

// The one instance of each, constant-initialised so each holds its initial
// values before main runs.
extern settings_record emulator_settings;
extern state_record emulator_state;
extern bindings_record emulator_bindings;
extern presses_record emulator_presses;
