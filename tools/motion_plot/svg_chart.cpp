/*
 * Builds the chart as one SVG string that each drawing function appends to. The largest distance
 * and the largest step over all series set the scales of two stacked panels, which turn times and
 * values into page coordinates. The axes go in first and the legend last, since later SVG elements
 * paint over earlier ones. A series takes its colour from its index, so it looks the same in both
 * panels and in the legend.
 */
#include "svg_chart.hpp"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>

namespace {

constexpr int width = 760;
constexpr int height = 600;
constexpr double plot_left = 80;
constexpr double plot_right = 730;

// Picked by series index modulo the array's size, so a sixth series gets the first colour again.
const char* const colours[] = {"#d95f02", "#1b9e77", "#7570b3", "#e7298a", "#66a61e"};

// snprintf follows the C locale: under one with a decimal comma, the coordinates would no longer
// be valid SVG numbers.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// One chart of a value against time: where it sits on the page and the
// top of its value axis, a round number with at most eight grid lines.
struct panel {
    double top;
    double bottom;
    int64_t duration_us;
    int64_t grid;
    int64_t top_value;

    // The spacings must be non-empty and ascending: the first that covers the largest value in
    // eight intervals or fewer wins, else the last one stays. For 1300, spacings of 50 and 100
    // need 26 and 13 intervals, while 200 needs 7, so the axis ends at 1400.
    panel(double top_px, double bottom_px, int64_t duration, int64_t largest,
          std::initializer_list<int64_t> grids)
        : top(top_px), bottom(bottom_px), duration_us(duration), grid(*std::prev(grids.end()))
    {
        for (const int64_t g : grids) {
            if ((largest + g - 1) / g <= 8) {
                grid = g;
                break;
            }
        }
        // At least one interval, so y() never divides by zero, even for a largest value of 0.
        top_value = std::max<int64_t>(1, (largest + grid - 1) / grid) * grid;
    }

    // The duration must not be 0. Half of it lands at 80 + 0.5 * 650 = 405.
    double x(int64_t time_us) const
    {
        return plot_left + static_cast<double>(time_us) / static_cast<double>(duration_us) *
                               (plot_right - plot_left);
    }
    // Page coordinates grow downwards, hence the subtraction: between 70 and 330, a value of 700
    // on an axis to 1400 lands at 330 - 0.5 * 260 = 200.
    double y(int64_t value) const
    {
        return bottom -
               static_cast<double>(value) / static_cast<double>(top_value) * (bottom - top);
    }
};

void axes(std::string& out, const panel& p, const char* title, bool time_labels)
{
    // The top value is a multiple of the spacing, so the last line falls on the panel's upper
    // edge.
    for (int64_t v = 0; v <= p.top_value; v += p.grid) {
        const std::string y = number(p.y(v));
        out += "<line x1=\"" + number(plot_left) + "\" y1=\"" + y + "\" x2=\"" +
               number(plot_right) + "\" y2=\"" + y + "\" stroke=\"#e4e4e4\"/>\n";
        // SVG places text by its baseline; 4 units lower brings the digits level with their line.
        out += "<text x=\"" + number(plot_left - 8) + "\" y=\"" + number(p.y(v) + 4) +
               "\" text-anchor=\"end\">" + std::to_string(v) + "</text>\n";
    }
    // A tick every quarter second; those on a half second are longer and can carry a label.
    for (int64_t t = 0; t <= p.duration_us; t += 250000) {
        const std::string x = number(p.x(t));
        const bool labelled = t % 500000 == 0;
        out += "<line x1=\"" + x + "\" y1=\"" + number(p.bottom) + "\" x2=\"" + x + "\" y2=\"" +
               number(p.bottom + (labelled ? 6 : 3)) + "\" stroke=\"#444\"/>\n";
        if (labelled && time_labels) {
            char seconds[16];
            // %g drops trailing zeros: 500000 us becomes 0.5 and 2000000 us becomes 2.
            std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(t) / 1e6);
            out += "<text x=\"" + x + "\" y=\"" + number(p.bottom + 20) +
                   "\" text-anchor=\"middle\">" + seconds + " s</text>\n";
        }
    }
    out += "<path d=\"M" + number(plot_left) + " " + number(p.top) + "V" + number(p.bottom) + "H" +
           number(plot_right) + "\" fill=\"none\" stroke=\"#444\"/>\n";
    // The rotation turns the title about the translated point, so it stays centred on the panel's
    // height.
    out += "<text transform=\"translate(24 " + number((p.top + p.bottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + title + "</text>\n";
}

std::string stroke(const motion_series& series, const char* colour)
{
    return std::string("fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"" +
           (series.is_default ? "2.5" : "1.5") + "\"";
}

// The value as it stands after each report: a staircase from time 0.
template <typename Value>
void staircase(std::string& out, const panel& p, const motion_series& series, const char* colour,
               Value value)
{
    // Starts at value 0, so the first sample shows as a vertical rise at time 0.
    std::string path = "M" + number(p.x(0)) + " " + number(p.y(0));
    for (size_t i = 0; i < series.samples.size(); ++i) {
        // Moving across before up or down holds the old value until the report's time; the other
        // order would show each change one interval early.
        if (i > 0)
            path += "H" + number(p.x(series.samples[i].time_us));
        path += "V" + number(p.y(value(series.samples[i])));
    }
    // Carries the last value to the right edge, also when the last report came before the end.
    path += "H" + number(p.x(p.duration_us));
    out += "<path d=\"" + path + "\" " + stroke(series, colour) + "/>\n";
}

// Dots on the distance where the step grows: the acceleration's
// thresholds, with the factor written beside them at the default rate.
void thresholds(std::string& out, const panel& p, const motion_series& series, const char* colour)
{
    // The first step is the unit of the factors: after a first step of 3, a step of 9 is labelled
    // 3 times.
    const int32_t first_step = series.samples.empty() ? 0 : series.samples.front().step;
    for (size_t i = 1; i < series.samples.size(); ++i) {
        const motion_sample& m = series.samples[i];
        if (m.step <= series.samples[i - 1].step)
            continue;
        out += "<circle cx=\"" + number(p.x(m.time_us)) + "\" cy=\"" + number(p.y(m.distance)) +
               "\" r=\"3\" fill=\"" + colour + "\"/>\n";
        // The check on the first step also guards the division. The two escaped bytes are the
        // multiplication sign in UTF-8, the encoding that the XML header declares.
        if (series.is_default && first_step > 0)
            out += "<text x=\"" + number(p.x(m.time_us) - 4) + "\" y=\"" +
                   number(p.y(m.distance) - 7) + "\" text-anchor=\"end\" fill=\"" + colour +
                   "\">\xc3\x97" + std::to_string(m.step / first_step) + "</text>\n";
    }
}

void legend(std::string& out, const panel& p, const std::vector<motion_series>& series)
{
    for (size_t i = 0; i < series.size(); ++i) {
        const char* colour = colours[i % std::size(colours)];
        // Baselines 20 units apart, the first 18 below the panel's top; the sample line sits 4
        // higher, at mid-height of its text.
        const double y = p.top + 18 + 20.0 * static_cast<double>(i);
        out += "<line x1=\"" + number(plot_left + 16) + "\" y1=\"" + number(y - 4) + "\" x2=\"" +
               number(plot_left + 40) + "\" y2=\"" + number(y - 4) + "\" " +
               stroke(series[i], colour) + "/>\n";
        out += "<text x=\"" + number(plot_left + 48) + "\" y=\"" + number(y) + "\">" +
               std::to_string(series[i].rate_hz) + " steps a second" +
               (series[i].is_default ? " (the default)" : "") + "</text>\n";
    }
}

} // namespace

std::string motion_chart(const std::vector<motion_series>& series, int64_t duration_us)
{
    // Both maxima start at 1, so the panels get a usable scale even without any samples.
    int64_t farthest = 1;
    int64_t largest_step = 1;
    for (const motion_series& one : series) {
        for (const motion_sample& m : one.samples) {
            farthest = std::max(farthest, m.distance);
            largest_step = std::max<int64_t>(largest_step, m.step);
        }
    }
    const panel distance(70, 330, duration_us, farthest,
                         {50, 100, 200, 250, 500, 1000, 2000, 2500, 5000, 10000});
    // Each spacing is a multiple of 3, so steps that grow by 3 units can fall on grid lines; a
    // largest step of 24 still fits the spacing of 3.
    const panel step(380, 530, duration_us, largest_step, {3, 6, 9, 12, 15, 30, 60, 150, 300});

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
           " " + std::to_string(height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out += "<text x=\"" + number(plot_left) +
           "\" y=\"28\" font-size=\"15\" font-weight=\"bold\">"
           "An arrow held in mouse mode: how far the pointer goes</text>\n";
    out += "<text x=\"" + number(plot_left) +
           "\" y=\"48\">One step per repeat interval, 3 units more every 8 steps "
           "(the dots); drawn by the daemon's own motion code.</text>\n";

    axes(out, distance, "distance moved (pointer units)", false);
    axes(out, step, "size of the step (units)", true);
    out += "<text x=\"" + number((plot_left + plot_right) / 2) + "\" y=\"" +
           number(step.bottom + 44) +
           "\" text-anchor=\"middle\">time since the arrow was pressed</text>\n";
    for (size_t i = 0; i < series.size(); ++i) {
        const char* colour = colours[i % std::size(colours)];
        staircase(out, distance, series[i], colour,
                  [](const motion_sample& m) { return m.distance; });
        // Drawn after this series' distance line, so that the dots lie on top of it.
        thresholds(out, distance, series[i], colour);
        staircase(out, step, series[i], colour,
                  [](const motion_sample& m) { return int64_t{m.step}; });
    }
    legend(out, distance, series);
    out += "</svg>\n";
    return out;
}
