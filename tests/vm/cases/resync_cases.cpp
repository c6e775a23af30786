// The daemon falling behind its keyboard. Each handle of the keyboard has a
// ring of 64 records in the kernel; a case stops the daemon (SIGSTOP), writes
// more than that to the keyboard and lets it go on (SIGCONT), so the kernel
// has dropped what the daemon had not read and put a SYN_DROPPED in front of
// the rest. Whatever was lost, no key may stay down on the daemon's device
// that is up on the keyboard, and a key still held keeps its state there.
// The key state of the daemon's device is read with EVIOCGKEY, as a desktop
// reads it.

#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>

#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"

namespace vm {
namespace {

constexpr std::array<uint16_t, 36> letters = {
    KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O, KEY_P, KEY_A, KEY_S,
    KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K, KEY_L, KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B,
    KEY_N, KEY_M, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9, KEY_0};

// 40 taps of three records each (press, release, report): well past the ring.
constexpr int gap_taps = 40;

// Stops the daemon, runs `write_gap` while it cannot read, and lets it go on.
template <class writer>
void behind(daemon_fixture& daemon, writer write_gap)
{
    const pid_t pid = daemon.process().pid();
    if (kill(pid, SIGSTOP) != 0)
        throw failure("SIGSTOP failed");
    if (!wait_until(after(reply_limit), [&] { return daemon.process().state()[0] == 'T'; }))
        throw failure("the daemon did not stop (" + daemon.process().state() + ")");
    write_gap();
    if (kill(pid, SIGCONT) != 0)
        throw failure("SIGCONT failed");
}

void tap_letters(source_keyboard& keyboard, int count)
{
    for (int i = 0; i < count; ++i)
        keyboard.tap(letters[static_cast<std::size_t>(i) % letters.size()]);
}

// "12 of 40 taps whole": the letters that came out as press and release.
std::string taps_kept(const std::vector<report>& got)
{
    int whole = 0;
    for (std::size_t i = 0; i + 1 < got.size(); ++i)
        if (got[i].size() == 1 && got[i][0].value == 1 &&
            got[i + 1] == report{key(got[i][0].code, 0)})
            ++whole;
    return std::to_string(whole) + " of " + std::to_string(gap_taps) + " taps kept whole";
}

bool holds(const std::vector<report>& got, const record& r)
{
    return std::any_of(got.begin(), got.end(), [&](const report& each) {
        return std::find(each.begin(), each.end(), r) != each.end();
    });
}

std::string release_lost(suite_context& suite)
{
    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    expect_reports(daemon.round_trip({{key(KEY_LEFTSHIFT, 1)}}), {{key(KEY_LEFTSHIFT, 1)}});
    behind(daemon, [&] {
        suite.keyboard.send({key(KEY_LEFTSHIFT, 0)});
        tap_letters(suite.keyboard, gap_taps);
    });
    const auto got = daemon.round_trip({});
    const auto down = keys_down(daemon);
    if (!down.empty())
        throw failure("down on the device afterwards: " + key_names(down) + "; got " +
                      describe(got));
    if (!holds(got, key(KEY_LEFTSHIFT, 0)))
        throw failure("no release of KEY_LEFTSHIFT came out: " + describe(got));
    daemon.quit();
    return "shift's release lost in the gap, handed on by the resync; " + taps_kept(got) +
           ", nothing down";
}

std::string held_through(suite_context& suite)
{
    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    expect_reports(daemon.round_trip({{key(KEY_LEFTSHIFT, 1)}}), {{key(KEY_LEFTSHIFT, 1)}});
    behind(daemon, [&] { tap_letters(suite.keyboard, gap_taps); });
    const auto got = daemon.round_trip({});
    const auto down = keys_down(daemon);
    if (down != std::vector<int>{KEY_LEFTSHIFT})
        throw failure("want KEY_LEFTSHIFT down alone; down: " + key_names(down) + "; got " +
                      describe(got));
    if (holds(got, key(KEY_LEFTSHIFT, 0)))
        throw failure("KEY_LEFTSHIFT was released while held: " + describe(got));
    expect_reports(daemon.round_trip({{key(KEY_LEFTSHIFT, 0)}}), {{key(KEY_LEFTSHIFT, 0)}});
    if (!keys_down(daemon).empty())
        throw failure("a key is down after shift's release: " + key_names(keys_down(daemon)));
    daemon.quit();
    return "shift held through the gap stayed down, its release came out after; " + taps_kept(got);
}

std::string arrow_release_lost(suite_context& suite)
{
    constexpr std::int64_t interval_us = 20000; // rate 50
    daemon_fixture daemon(suite.keyboard, suite.daemon, {"50"});
    daemon.enter_mouse_mode();
    suite.keyboard.send({key(KEY_RIGHT, 1)});
    for (int i = 0; i < 3; ++i)
        if (!daemon.reader().next(after(reply_limit)))
            throw failure("the held arrow did not move the pointer");
    behind(daemon, [&] {
        suite.keyboard.send({key(KEY_RIGHT, 0)});
        tap_letters(suite.keyboard, gap_taps);
    });
    // The marker's round trip: the daemon has read everything behind it.
    daemon.round_trip({});
    // Fifteen intervals: a pointer still running would move about 15 times.
    std::vector<report> moved;
    const deadline end = after(microseconds(15 * interval_us));
    while (auto next = daemon.reader().next(end))
        if (next->records.empty() || next->records[0].type == EV_REL)
            moved.push_back(next->records);
    if (!moved.empty())
        throw failure(std::to_string(moved.size()) +
                      " motion reports in 300 ms after the gap: " + describe(moved));
    daemon.quit();
    return "right arrow's release lost in the gap: no motion in 15 intervals after it";
}

// The burst: two keys overlapping, press of the next before release of the
// last, 1000 key records, each in a report of its own.
std::vector<record> overlapping_keys()
{
    std::vector<record> out;
    for (std::size_t k = 0; out.size() < 1000; ++k) {
        out.push_back(key(letters[k % letters.size()], 1));
        if (k > 0)
            out.push_back(key(letters[(k - 1) % letters.size()], 0));
    }
    out.resize(999);
    out.push_back(key(out[out.size() - 2].code, 0)); // the last press's release
    return out;
}

// Checks that the keys that came out follow the order sent: each press and
// each release in order, except a release that comes late because the one
// sent was lost (the resync's); returns how many came late.
std::size_t expect_in_order(const std::vector<record>& got, const std::vector<record>& sent)
{
    std::size_t at = 0; // the next place in `sent` that may match
    std::vector<std::ptrdiff_t> pressed_at(KEY_MAX + 1, -1);
    std::size_t late = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const record& r = got[i];
        if (r.value == 0 && r.code <= KEY_MAX && pressed_at[r.code] >= 0) {
            const auto release =
                std::find(sent.begin() + pressed_at[r.code] + 1, sent.end(), key(r.code, 0));
            if (release - sent.begin() < static_cast<std::ptrdiff_t>(at)) {
                ++late;
                pressed_at[r.code] = -1;
                continue;
            }
        }
        const auto found = std::find(sent.begin() + static_cast<std::ptrdiff_t>(at), sent.end(), r);
        if (found == sent.end())
            throw failure("record " + std::to_string(i + 1) + " of those out, " + describe(r) +
                          ", is out of the order sent");
        at = static_cast<std::size_t>(found - sent.begin()) + 1;
        pressed_at[r.code] = r.value == 0 ? -1 : found - sent.begin();
    }
    return late;
}

struct burst_case {
    const char* name;
    std::size_t records_per_write; // each record a report of its own
    int pause_ms;                  // between two writes, for the daemon to read
    // Records the daemon has read before it is stopped for the rest; none:
    // it is never stopped.
    std::size_t before_stop;
};

const std::vector<burst_case> burst_table = {
    {"resync: 1000 key records, a write each, as fast as they can be written", 1, 0, 0},
    // 200 events a write, past the ring every time; the key down at the end
    // of a write is released early in the next, usually in the gap.
    {"resync: 1000 key records in writes of 100, 1 ms apart", 100, 1, 0},
    // The daemon has one key down when it stops (at least two records read
    // first); its release is in the gap.
    {"resync: 1000 key records, the daemon stopped after the first three", 1, 0, 3},
};

// Writes the records, per_write to a write, each a report of its own, and
// calls take after each write and its pause. The suite's reader has a ring
// of its own on the daemon's device: 128 records (evdev_compute_buffer_size,
// 8 packets of the 10 records that SYN_REPORT, two axes and room for keys
// make, to a power of two), 64 of these one-key reports. Ten writes of 100
// pass on about 60 of them (54 to 62 measured): read only after the last
// write, that ring would be all but full, and a few more overflow it.
template <class take_step>
void write_records(source_keyboard& keyboard, const std::vector<record>& records,
                   std::size_t per_write, int pause_ms, take_step take)
{
    for (std::size_t first = 0; first < records.size(); first += per_write) {
        std::vector<record> packet;
        for (std::size_t i = first; i < std::min(records.size(), first + per_write); ++i) {
            if (!packet.empty())
                packet.push_back({EV_SYN, SYN_REPORT, 0});
            packet.push_back(records[i]);
        }
        keyboard.send(packet);
        if (pause_ms > 0) {
            const timespec pause{0, pause_ms * 1000000L};
            nanosleep(&pause, nullptr);
        }
        take();
    }
}

std::string burst(suite_context& suite, const burst_case& row)
{
    const auto sent = overlapping_keys();
    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    std::vector<report> reports;
    const auto take = [&] {
        for (auto& ready : daemon.reader().take_ready())
            reports.push_back(std::move(ready.records));
    };
    std::vector<record> rest = sent;
    if (row.before_stop > 0) {
        const std::vector<record> first(
            sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(row.before_stop));
        rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(row.before_stop));
        packets one_each;
        for (const auto& r : first)
            one_each.push_back({r});
        reports = daemon.round_trip(one_each);
        behind(daemon, [&] { write_records(suite.keyboard, rest, 1, 0, [] {}); });
    } else {
        write_records(suite.keyboard, rest, row.records_per_write, row.pause_ms, take);
    }
    // The marker is sent only once the daemon has read all the keyboard
    // kept for it: into a ring that is still full, the marker's own records
    // would be dropped like any others, and its release never come back.
    for (auto& r : settle(daemon))
        reports.push_back(std::move(r));
    for (auto& r : daemon.round_trip({}))
        reports.push_back(std::move(r));
    std::vector<record> got;
    for (const auto& r : reports) {
        if (r.size() != 1 || r[0].type != EV_KEY)
            throw failure("a report that is not one key: " + describe(r));
        got.push_back(r[0]);
    }
    if (daemon.reader().overflowed())
        throw failure("the suite's own reader of the daemon's device fell behind");
    const std::size_t late = expect_in_order(got, sent);
    const auto down = keys_down(daemon);
    if (!down.empty())
        throw failure("left down: " + key_names(down) + " after " + std::to_string(got.size()) +
                      " records out");
    if (row.before_stop > 0) {
        // The key down at the stop: the press before the last record read.
        const record held_release = key(sent[row.before_stop - 2].code, 0);
        if (std::count(got.begin() + static_cast<std::ptrdiff_t>(row.before_stop), got.end(),
                       held_release) != 1)
            throw failure("want one " + describe(held_release) + " after the stop; got " +
                          describe(reports));
    }
    daemon.quit();
    return std::to_string(got.size()) + " of 1000 key records out, in the order sent" +
           (late > 0 ? " but for " + std::to_string(late) + " release(s) handed on late" : "") +
           "; nothing down";
}

} // namespace

void resync_cases(suite_context& suite)
{
    suite.run("resync: a release lost in the gap leaves the key up",
              [&] { return release_lost(suite); });
    suite.run("resync: a key held through the gap stays down until its release",
              [&] { return held_through(suite); });
    suite.run("resync: mouse mode, an arrow's release lost in the gap stops the pointer",
              [&] { return arrow_release_lost(suite); });
    for (const auto& row : burst_table)
        suite.run(row.name, [&] { return burst(suite, row); });
}

} // namespace vm
