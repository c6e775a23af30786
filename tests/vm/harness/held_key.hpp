#pragma once
// Keys held down: a key of a source keyboard held for a scope, and a key
// held down through the daemon's timed wait: its repeats collected by
// the kernel's time stamps, their count checked against bounds from the
// interval (never against times: a repeat can come late on a loaded
// machine, but never early, because each one needs a whole quiet interval
// after the report before it), and the stop on its release.

#include <cstdint>
#include <string>
#include <vector>

#include "harness/daemon_fixture.hpp"

namespace vm {

// A key pressed for as long as this lives, or until release(): released
// however the scope is left, so that no case leaves a key down for the next
// one, and forgotten when the keyboard is gone.
class key_held {
public:
    key_held(source_keyboard& keyboard, std::uint16_t code);
    ~key_held();
    key_held(const key_held&) = delete;
    key_held& operator=(const key_held&) = delete;

    void release();

private:
    source_keyboard& keyboard_;
    std::uint16_t code_;
    bool down_ = true;
};

inline constexpr std::size_t any_count = SIZE_MAX;

// Presses `code` from rest and reads reports until want_count have come or
// the daemon's stamps pass window_us after the first; the key stays down.
// Throws a failure when the press gave nothing or the reader fell behind.
std::vector<timed_report> hold_key(daemon_fixture& daemon, source_keyboard& keyboard,
                                   std::uint16_t code, std::size_t want_count,
                                   std::int64_t window_us, std::int64_t interval_us);

// Of reports held for window_us from the first: the press, then at most one
// repeat per whole interval, and at least a quarter of that, which still
// tells a wrong rate from a slow machine; no two closer than the interval.
// Returns the measurement ("21 reports in 1 s (bounds 5-21), shortest gap
// 50.1 ms"), or throws a failure that holds it.
std::string expect_repeat_rate(const std::vector<timed_report>& got, std::int64_t window_us,
                               std::int64_t interval_us);

// Releases `code` and watches ten intervals: one repeat may already have
// been on its way, any more is a repeat after the release; then nothing
// more may come before the marker.
void expect_release_stops(daemon_fixture& daemon, source_keyboard& keyboard, std::uint16_t code,
                          std::int64_t interval_us);

// "50.1 ms"
std::string ms(std::int64_t us);

} // namespace vm
