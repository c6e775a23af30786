/*
 * Holds keys down on a source keyboard and judges the repeats that come back. hold_key presses and
 * collects reports, expect_repeat_rate checks their count and spacing by their stamps, and
 * expect_release_stops lets the key go and looks for stragglers. hold_key leaves the key down, so
 * a release has to follow it.
 */
#include "harness/held_key.hpp"

#include <algorithm>

namespace vm {
namespace {

// Reads a report's stamp as a point on the deadline's clock, which holds only while both count
// from the same start.
deadline at_stamp(std::int64_t stamp_us)
{
    return deadline(microseconds(stamp_us));
}

} // namespace

key_held::key_held(source_keyboard& keyboard, std::uint16_t code) : keyboard_(keyboard), code_(code)
{
    keyboard_.press(code_);
}

key_held::~key_held()
{
    // An exception that left a destructor would end the program.
    try {
        release();
    } catch (const failure&) {
        // The keyboard is gone: nothing is held on it any more.
    }
}

void key_held::release()
{
    // The destructor sends nothing after an explicit release. down_ is cleared only once the send
    // has returned, so after one that threw the destructor tries again.
    if (down_)
        keyboard_.release(code_);
    down_ = false;
}

std::string ms(std::int64_t us)
{
    // Tenths are cut, not rounded: 50190 us gives 50 and 190 / 100 = 1, so "50.1 ms".
    return std::to_string(us / 1000) + "." + std::to_string(us % 1000 / 100) + " ms";
}

std::vector<timed_report> hold_key(daemon_fixture& daemon, source_keyboard& keyboard,
                                   std::uint16_t code, std::size_t want_count,
                                   std::int64_t window_us, std::int64_t interval_us)
{
    keyboard.send({key(code, 1)});
    std::vector<timed_report> got;
    auto first = daemon.reader().next(after(reply_limit));
    if (!first)
        throw failure("the press of " + key_name(code) + " gave nothing");
    got.push_back(*first);
    // One more interval so that every repeat stamped inside the window is in.
    const deadline end = at_stamp(first->time_us + window_us + interval_us);
    while (got.size() < want_count)
        if (auto next = daemon.reader().next(end))
            got.push_back(*next);
        else
            break;
    if (daemon.reader().overflowed())
        throw failure("the reader fell behind (SYN_DROPPED)");
    return got;
}

std::string expect_repeat_rate(const std::vector<timed_report>& got, std::int64_t window_us,
                               std::int64_t interval_us)
{
    // got must hold at least the press, since front() needs an element. Reports past the window's
    // end are not counted, but their gaps are still checked.
    const std::int64_t window_end = got.front().time_us + window_us;
    const auto in_window = static_cast<std::int64_t>(std::count_if(
        got.begin(), got.end(), [&](const timed_report& r) { return r.time_us <= window_end; }));
    // A window of 1000000 us at an interval of 50000 us gives most = 1 + 20 = 21 and least = 21 /
    // 4 = 5.
    const std::int64_t most = 1 + window_us / interval_us;
    const std::int64_t least = most / 4;
    std::int64_t shortest = INT64_MAX;
    for (std::size_t i = 1; i < got.size(); ++i)
        shortest = std::min(shortest, got[i].time_us - got[i - 1].time_us);
    const std::string measured = std::to_string(in_window) + " reports in " + ms(window_us) +
                                 " (bounds " + std::to_string(least) + "-" + std::to_string(most) +
                                 "), shortest gap " +
                                 (got.size() < 2 ? std::string("none") : ms(shortest));
    if (in_window < least || in_window > most)
        throw failure(measured);
    // Timer slack only ever delays a wait; allow for the stamps' rounding.
    if (shortest < interval_us - interval_us / 200)
        throw failure(measured + ", shorter than the interval " + ms(interval_us));
    return measured;
}

void expect_release_stops(daemon_fixture& daemon, source_keyboard& keyboard, std::uint16_t code,
                          std::int64_t interval_us)
{
    keyboard.send({key(code, 0)});
    std::vector<report> after_release;
    const deadline end = after(microseconds(10 * interval_us));
    while (auto next = daemon.reader().next(end))
        after_release.push_back(next->records);
    if (after_release.size() > 1)
        throw failure("repeats went on after the release: " + describe(after_release));
    const auto rest = daemon.round_trip({});
    if (!rest.empty())
        throw failure("after the release: " + describe(rest));
}

} // namespace vm
