// Arrow keys held in mouse mode: the repeat through the daemon's timed
// wait, its rate, the acceleration, the diagonal and the stop on release.
// Counts are checked against bounds from the interval, never against times:
// a repeat can come late on a loaded machine, but never early, because each
// one needs a whole quiet interval after the report before it.

#include <algorithm>
#include <cstdint>

#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"

namespace vm {
namespace {

constexpr int speed = 3;
constexpr std::int64_t default_interval_us = 50000;

// The step of the n-th motion update from rest: the multiplier grows by one
// every 8 updates.
int step_size(std::size_t n)
{
    return speed * static_cast<int>(n / 8 + 1);
}

deadline at_stamp(std::int64_t stamp_us)
{
    return deadline(microseconds(stamp_us));
}

std::string ms(std::int64_t us)
{
    return std::to_string(us / 1000) + "." + std::to_string(us % 1000 / 100) + " ms";
}

constexpr std::size_t any_count = SIZE_MAX;
constexpr std::int64_t long_window_us = 30000000;

// Presses KEY_RIGHT from rest and reads reports until want_count have come or
// the daemon's stamps pass window_us after the first; the key stays down.
std::vector<timed_report> hold_right(daemon_fixture& daemon, source_keyboard& keyboard,
                                     std::size_t want_count, std::int64_t window_us,
                                     std::int64_t interval_us)
{
    keyboard.send({key(KEY_RIGHT, 1)});
    std::vector<timed_report> got;
    auto first = daemon.reader().next(after(reply_limit));
    if (!first)
        throw failure("the press moved nothing");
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

void expect_ramp_right(const std::vector<timed_report>& got)
{
    for (std::size_t i = 0; i < got.size(); ++i) {
        const report want{rel(REL_X, step_size(i + 1))};
        if (got[i].records != want)
            throw failure("step " + std::to_string(i + 1) + ": want " + describe(want) + "; got " +
                          describe(got[i].records));
    }
}

// Releases KEY_RIGHT and watches ten intervals: one repeat may already have
// been on its way, any more is a repeat after the release.
void expect_release_stops(daemon_fixture& daemon, source_keyboard& keyboard,
                          std::int64_t interval_us)
{
    keyboard.send({key(KEY_RIGHT, 0)});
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

std::string held_at_rate(suite_context& suite, const std::vector<std::string>& args,
                         std::int64_t interval_us)
{
    daemon_fixture daemon(suite.keyboard, suite.daemon, args);
    daemon.enter_mouse_mode();
    constexpr std::int64_t window_us = 1000000;
    const auto got = hold_right(daemon, suite.keyboard, any_count, window_us, interval_us);
    expect_release_stops(daemon, suite.keyboard, interval_us);
    daemon.quit();

    expect_ramp_right(got);
    const std::int64_t window_end = got.front().time_us + window_us;
    const auto in_window = static_cast<std::int64_t>(std::count_if(
        got.begin(), got.end(), [&](const timed_report& r) { return r.time_us <= window_end; }));
    // The press, then at most one repeat per whole interval; a quarter of that
    // still tells a wrong rate from a slow machine.
    const std::int64_t most = 1 + window_us / interval_us;
    const std::int64_t least = most / 4;
    std::int64_t shortest = INT64_MAX;
    for (std::size_t i = 1; i < got.size(); ++i)
        shortest = std::min(shortest, got[i].time_us - got[i - 1].time_us);
    const std::string measured = std::to_string(in_window) + " reports in 1 s (bounds " +
                                 std::to_string(least) + "-" + std::to_string(most) +
                                 "), shortest gap " + ms(shortest);
    if (in_window < least || in_window > most)
        throw failure(measured);
    // Timer slack only ever delays a wait; allow for the stamps' rounding.
    if (shortest < interval_us - interval_us / 200)
        throw failure(measured + ", shorter than the interval " + ms(interval_us));
    return measured;
}

std::string acceleration(suite_context& suite)
{
    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    daemon.enter_mouse_mode();
    constexpr std::size_t steps = 17;
    const auto got = hold_right(daemon, suite.keyboard, steps, long_window_us, default_interval_us);
    expect_release_stops(daemon, suite.keyboard, default_interval_us);
    daemon.quit();
    if (got.size() < steps)
        throw failure("only " + std::to_string(got.size()) + " steps came");
    expect_ramp_right(got);
    return "steps 1-7 move 3, 8-15 move 6, 16-17 move 9";
}

std::string diagonal(suite_context& suite)
{
    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    daemon.enter_mouse_mode();
    suite.keyboard.send({key(KEY_UP, 1), key(KEY_RIGHT, 1)});
    std::vector<report> got;
    constexpr std::size_t steps = 10;
    const deadline end = after(reply_limit);
    while (got.size() < steps)
        if (auto next = daemon.reader().next(end))
            got.push_back(next->records);
        else
            break;
    suite.keyboard.send({key(KEY_UP, 0), key(KEY_RIGHT, 0)});
    daemon.round_trip({});
    daemon.quit();

    // The up press moves up alone (its zero X is dropped by the kernel); from
    // the right press on, every report moves up and right, Y first.
    std::vector<report> want{{rel(REL_Y, -speed)}};
    for (std::size_t n = 2; n <= steps; ++n)
        want.push_back({rel(REL_Y, -step_size(n)), rel(REL_X, step_size(n))});
    expect_reports(got, want);
    return "up, then up-right steps growing to " + std::to_string(step_size(steps));
}

std::string release_stops(suite_context& suite)
{
    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    daemon.enter_mouse_mode();
    const auto got = hold_right(daemon, suite.keyboard, 3, long_window_us, default_interval_us);
    if (got.size() < 3)
        throw failure("the held arrow did not repeat");
    expect_release_stops(daemon, suite.keyboard, default_interval_us);
    // The release put the acceleration back at rest.
    expect_reports(daemon.round_trip({{key(KEY_RIGHT, 1), key(KEY_RIGHT, 0)}}),
                   {{rel(REL_X, speed)}});
    daemon.quit();
    return "quiet for 10 intervals, and the next press moves 3 again";
}

} // namespace

void motion_cases(suite_context& suite)
{
    suite.run("motion: held arrow at the default rate repeats once per 50 ms",
              [&] { return held_at_rate(suite, {}, default_interval_us); });
    suite.run("motion: held arrow at rate 100 repeats once per 10 ms",
              [&] { return held_at_rate(suite, {"100"}, 10000); });
    suite.run("motion: the 8th step is the first to move 6", [&] { return acceleration(suite); });
    suite.run("motion: two arrows held move diagonally", [&] { return diagonal(suite); });
    suite.run("motion: release stops the repeats", [&] { return release_stops(suite); });
}

} // namespace vm
