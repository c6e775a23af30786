#pragma once

// A second, deliberately plain account of what the daemon sends for each
// key record and each tick, written from the key map and the motion rules
// rather than from the translator, so that the fuzzer can compare the two
// record by record.

#include "common/records.hpp"

#include <cstdint>
#include <vector>

struct translation_model {
    // The built-in tuning of the daemon.
    static constexpr int32_t speed = 3;
    static constexpr uint32_t accel_divisor = 8;

    int32_t mouse_mode = 0;
    bool left_ctrl_down = false;
    int32_t quit_requested = 0;
    int32_t held_directions = 0;
    int32_t step_x = 0;
    int32_t step_y = 0;
    uint32_t accel_counter = 0;

    int32_t accel_multiplier() const
    {
        return static_cast<int32_t>(accel_counter / accel_divisor + 1);
    }
    bool at_rest() const { return held_directions == 0 && step_x == 0 && step_y == 0; }

    // What one key record or one tick sends, its SYN_REPORT included.
    std::vector<record> key(uint16_t code, int32_t value);
    std::vector<record> tick();
};
