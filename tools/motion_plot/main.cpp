// motion_plot OUTPUT.svg RATE...: draws docs/motion.svg, the distance that
// a held arrow moves the pointer against time, at each rate, from the
// daemon's own motion code.

#include "daemon/emulator_records.hpp"
#include "held_arrow.hpp"
#include "svg_chart.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int64_t duration_us = 2000000;

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: motion_plot OUTPUT.svg RATE...\n");
        return 2;
    }
    const int32_t default_rate = settings_record{}.repeat_rate_hz;
    std::vector<motion_series> series;
    for (int i = 2; i < argc; ++i) {
        const int32_t rate = static_cast<int32_t>(std::atoi(argv[i]));
        motion_series one{rate, rate == default_rate, hold_right_arrow(rate, duration_us)};
        if (one.samples.empty()) {
            std::fprintf(stderr, "motion_plot: the rate %s has no repeat\n", argv[i]);
            return 2;
        }
        series.push_back(std::move(one));
    }

    const std::string svg = motion_chart(series, duration_us);
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr || std::fwrite(svg.data(), 1, svg.size(), out) != svg.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
