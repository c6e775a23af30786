#pragma once

#include <cstdint>
#include <vector>

// One motion report of a held arrow: when it went out, the distance moved
// so far and the size of this step.
struct motion_sample {
    int64_t time_us;
    int64_t distance;
    int32_t step;
};

// Holds the right arrow in mouse mode, from rest, for `duration_us`, with
// the daemon's own settings for `rate_hz` and its own handle_key and
// repeat_tick: the press at time 0, then one tick at the end of each repeat
// interval, as when the keyboard is otherwise quiet. The reports are read
// back from a socketpair that stands in for the uinput node. Empty when the
// rate has no repeat.
std::vector<motion_sample> hold_right_arrow(int32_t rate_hz, int64_t duration_us);
