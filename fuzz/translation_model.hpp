#pragma once

// A second, deliberately plain account of what the daemon sends for each
// key record and each tick, written from the key map and the motion rules
// rather than from the translator, so that the fuzzer can compare the two
// record by record.

#include "common/records.hpp"

#include <bitset>
#include <cstdint>
#include <linux/input.h>
#include <map>
#include <optional>
#include <vector>

// A set of key codes 0 to KEY_MAX.
using code_set = std::bitset<KEY_MAX + 1>;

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
    // The codes handed on as down (value 1 or 2) and not since as up (0).
    code_set noted_down;
    // What each key's press (value 1) became, up to its release: a key
    // code, or an arrow's motion. Its other records become the same.
    std::map<uint16_t, std::optional<uint16_t>> pressed_as;

    int32_t accel_multiplier() const
    {
        return static_cast<int32_t>(accel_counter / accel_divisor + 1);
    }
    bool at_rest() const { return held_directions == 0 && step_x == 0 && step_y == 0; }

    // What one key record or one tick sends, its SYN_REPORT included.
    std::vector<record> key(uint16_t code, int32_t value);
    std::vector<record> tick();

    // The codes, in ascending order, that a resync releases: noted down,
    // up in `keyboard` (every code, when the state could not be read) and
    // not in `spared`. Each goes through key(code, 0).
    std::vector<uint16_t> resync_releases(const code_set* keyboard, const code_set* spared) const;

    // The key code that a record of `code` sends now: what its press
    // became, or, with no press noted, what it is under the mode in force;
    // none for motion.
    std::optional<uint16_t> sends(uint16_t code) const;
};
