// Arrow keys held in mouse mode: the repeat through the daemon's timed
// wait, its rate, the acceleration, the diagonal and the stop on release.

#include <algorithm>
#include <cstdint>

#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/held_key.hpp"

namespace vm {
namespace {

// Holds arrow keys on the suite's keyboard while a fresh daemon is in mouse mode, and compares the
// reports it emits with a model of the pointer's steps. Each case starts its own daemon, switches
// mouse mode on, collects reports, releases the keys and quits. The expected distances come from
// step_size, so the ramp and the diagonal are judged by the same formula.
constexpr int speed = 3;
// The interval expected of a daemon started without a rate argument; the case that passes "100"
// expects 10000 instead.
constexpr std::int64_t default_interval_us = 50000;

// The step of the n-th motion update from rest: the multiplier grows by one
// every 8 updates.
int step_size(std::size_t n)
{
    // n counts from 1 and the division drops the remainder, so the first band has seven updates: n
    // = 7 gives 3 * 1 = 3, n = 8 gives 3 * 2 = 6, n = 16 gives 9.
    return speed * static_cast<int>(n / 8 + 1);
}

// Far more than a counted hold needs: 17 steps at 50 ms take less than a second.
constexpr std::int64_t long_window_us = 30000000;

std::vector<timed_report> hold_right(daemon_fixture& daemon, source_keyboard& keyboard,
                                     std::size_t want_count, std::int64_t window_us,
                                     std::int64_t interval_us)
{
    return hold_key(daemon, keyboard, KEY_RIGHT, want_count, window_us, interval_us);
}

// Compares whole reports, so an extra record fails as well as a wrong distance. An empty list
// passes: callers must check the count or the rate themselves.
void expect_ramp_right(const std::vector<timed_report>& got)
{
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The index starts at 0 and the model at 1: got[7] is the 8th step and must move 6.
        const report want{rel(REL_X, step_size(i + 1))};
        if (got[i].records != want)
            throw failure("step " + std::to_string(i + 1) + ": want " + describe(want) + "; got " +
                          describe(got[i].records));
    }
}

std::string held_at_rate(suite_context& suite, const std::vector<std::string>& args,
                         std::int64_t interval_us)
{
    daemon_fixture daemon(suite.keyboard, suite.daemon, args);
    daemon.enter_mouse_mode();
    constexpr std::int64_t window_us = 1000000;
    const auto got = hold_right(daemon, suite.keyboard, any_count, window_us, interval_us);
    expect_release_stops(daemon, suite.keyboard, KEY_RIGHT, interval_us);
    daemon.quit();

    expect_ramp_right(got);
    return expect_repeat_rate(got, window_us, interval_us);
}

std::string acceleration(suite_context& suite)
{
    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    daemon.enter_mouse_mode();
    // The shortest run that shows two steps of the third band, 16 and 17.
    constexpr std::size_t steps = 17;
    const auto got = hold_right(daemon, suite.keyboard, steps, long_window_us, default_interval_us);
    expect_release_stops(daemon, suite.keyboard, KEY_RIGHT, default_interval_us);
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
    // One deadline covers all ten reports together; if it passes first, the short list fails the
    // comparison with want below.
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
    // The up press was update 1, so the right press continues the same ramp at n = 2. Up is
    // negative Y: n = 8 gives Y -6 and X 6.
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
    expect_release_stops(daemon, suite.keyboard, KEY_RIGHT, default_interval_us);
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
