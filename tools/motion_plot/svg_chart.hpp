#pragma once

#include "held_arrow.hpp"

#include <cstdint>
#include <string>
#include <vector>

struct motion_series {
    int32_t rate_hz;
    bool is_default;
    std::vector<motion_sample> samples;
};

// An SVG line chart of distance against time, one staircase per series,
// with a dot wherever the step grows and, for the default rate, its factor.
// The same series always give the same bytes.
std::string motion_chart(const std::vector<motion_series>& series, int64_t duration_us);
