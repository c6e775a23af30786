// Many keys at once, faster than the daemon reads them. Each handle of the
// keyboard has a fixed ring in the kernel, 64 records for this one; when a
// reader falls that far behind, the kernel drops what it had not read and
// leaves a SYN_DROPPED in its place. The daemon cannot get those keys back,
// but what does reach its device must still be whole keys, each press with
// its release, in the order typed, with no key left down.

#include <fcntl.h>
#include <linux/input.h>

#include <cstdint>
#include <set>

#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/event_reader.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

constexpr std::size_t burst_pairs = 500; // 1000 key records

// Letters in a fixed pseudo-random order, so that a run of a few of them
// tells where in the burst it came from.
std::vector<std::uint16_t> burst_letters()
{
    static constexpr std::uint16_t letters[] = {
        KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O, KEY_P, KEY_A, KEY_S, KEY_D,
        KEY_F, KEY_G, KEY_H, KEY_J, KEY_K, KEY_L, KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M};
    std::vector<std::uint16_t> out;
    std::uint32_t state = 2024;
    for (std::size_t i = 0; i < burst_pairs; ++i) {
        state = state * 1103515245u + 12345u;
        out.push_back(letters[(state >> 16) % std::size(letters)]);
    }
    return out;
}

struct burst_case {
    const char* name;
    std::size_t pairs_per_write;
    // Whether each write waits until the daemon has read the one before: a
    // write of 16 pairs is 48 records, within the ring.
    bool settle_between;
};

const std::vector<burst_case> burst_table = {
    {"burst: 1000 key records in one write", burst_pairs, false},
    {"burst: 1000 key records, a write per key", 1, false},
    {"burst: 1000 key records in writes of 16 keys, each read before the next", 16, true},
};

// Where in the burst each delivered key sits, matched from the end, since
// the kernel keeps the newest records; a failure if they are out of order.
std::vector<std::size_t> positions(const std::vector<std::uint16_t>& delivered,
                                   const std::vector<std::uint16_t>& sent)
{
    std::vector<std::size_t> at(delivered.size());
    std::size_t limit = sent.size();
    for (std::size_t i = delivered.size(); i-- > 0;) {
        std::size_t pos = limit;
        while (pos > 0 && sent[pos - 1] != delivered[i])
            --pos;
        if (pos == 0)
            throw failure("key " + std::to_string(i + 1) + " of those delivered, " +
                          key_name(delivered[i]) + ", is out of the order typed");
        at[i] = limit = pos - 1;
    }
    return at;
}

// "0-478 lost, 479-499 arrived", in key numbers of the burst.
std::string runs(const std::vector<std::size_t>& at)
{
    std::string out;
    std::size_t next = 0;
    const auto span = [](std::size_t first, std::size_t last) {
        return first == last ? std::to_string(first)
                             : std::to_string(first) + "-" + std::to_string(last);
    };
    for (std::size_t i = 0; i < at.size();) {
        std::size_t j = i;
        while (j + 1 < at.size() && at[j + 1] == at[j] + 1)
            ++j;
        if (at[i] > next)
            out += (out.empty() ? "" : ", ") + span(next, at[i] - 1) + " lost";
        out += (out.empty() ? "" : ", ") + span(at[i], at[j]) + " arrived";
        next = at[j] + 1;
        i = j + 1;
    }
    if (next < burst_pairs)
        out += (out.empty() ? "" : ", ") + span(next, burst_pairs - 1) + " lost";
    return out;
}

// Writes the burst as the row says, calling settle after each write that
// is to be read before the next.
template <class settle_step>
void write_burst(source_keyboard& keyboard, const burst_case& row,
                 const std::vector<std::uint16_t>& letters, settle_step settle_now)
{
    for (std::size_t first = 0; first < burst_pairs; first += row.pairs_per_write) {
        // Each key its own packet within the write, as a keyboard reports them.
        std::vector<record> records;
        for (std::size_t i = first; i < std::min(burst_pairs, first + row.pairs_per_write); ++i) {
            if (!records.empty())
                records.push_back({EV_SYN, SYN_REPORT, 0});
            records.push_back(key(letters[i], 1));
            records.push_back(key(letters[i], 0));
        }
        keyboard.send(records);
        if (row.settle_between)
            settle_now();
    }
}

// The key records that a reader of the keyboard itself gets of the burst,
// reading when the daemon would: the daemon's handle has a ring of the same
// size, so this is what the kernel leaves the daemon.
std::vector<record> kernel_share(source_keyboard& keyboard, const burst_case& row,
                                 const std::vector<std::uint16_t>& letters, bool& overflowed)
{
    event_reader reader(open_event_device(keyboard.event(), O_RDONLY | O_NONBLOCK));
    std::vector<record> keys;
    const auto take = [&] {
        for (const auto& ready : reader.take_ready())
            for (const auto& r : ready.records)
                if (r.type == EV_KEY)
                    keys.push_back(r);
    };
    write_burst(keyboard, row, letters, take);
    take();
    overflowed = reader.overflowed();
    return keys;
}

// Each key record as the daemon's device reports it: alone, and only when
// it changes the key's state there, since the kernel drops a release of a
// key that is up (its press lost) and a press of a key already down.
std::vector<report> as_forwarded(const std::vector<record>& keys)
{
    std::set<int> down;
    std::vector<report> out;
    for (const auto& r : keys)
        if (r.value == 1 ? down.insert(r.code).second : down.erase(r.code) == 1)
            out.push_back({r});
    return out;
}

std::string burst(suite_context& suite, const burst_case& row)
{
    const auto letters = burst_letters();
    bool kernel_overflowed = false;
    const auto kernel_keys = kernel_share(suite.keyboard, row, letters, kernel_overflowed);

    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    std::vector<report> got;
    write_burst(suite.keyboard, row, letters, [&] {
        for (auto& r : settle(daemon))
            got.push_back(std::move(r));
    });
    for (auto& r : settle(daemon))
        got.push_back(std::move(r));
    if (daemon.reader().overflowed())
        throw failure("the suite's own reader of the daemon's device fell behind");

    std::vector<std::uint16_t> delivered;
    for (std::size_t i = 0; i < got.size(); i += 2) {
        const bool whole = i + 1 < got.size() && got[i].size() == 1 && got[i + 1].size() == 1 &&
                           got[i][0].type == EV_KEY && got[i][0].value == 1 &&
                           got[i + 1][0] == key(got[i][0].code, 0);
        if (!whole)
            throw failure(
                "report " + std::to_string(i + 1) +
                " and the next are not a press with its release: " +
                describe(std::vector<report>(
                    got.begin() + static_cast<std::ptrdiff_t>(i),
                    got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), i + 2)))));
        delivered.push_back(got[i][0].code);
    }
    const std::string seen =
        std::to_string(delivered.size()) + " of " + std::to_string(burst_pairs) +
        " keys arrived whole and in order (" + runs(positions(delivered, letters)) +
        "); a reader of the keyboard itself got " + std::to_string(kernel_keys.size()) +
        " key records" + (kernel_overflowed ? " after a SYN_DROPPED" : "");
    // Lost keys must be the kernel's loss alone.
    if (got != as_forwarded(kernel_keys))
        throw failure(seen + "; the daemon's device should have had " +
                      describe(as_forwarded(kernel_keys)));

    if (const auto down = keys_down(daemon); !down.empty())
        throw failure(seen + ", but left down: " + key_names(down));
    expect_reports(daemon.round_trip({{key(KEY_G, 1)}, {key(KEY_G, 0)}}),
                   {{key(KEY_G, 1)}, {key(KEY_G, 0)}});
    if (row.settle_between && (delivered.size() != burst_pairs || kernel_overflowed))
        throw failure(seen + " with the writes paced");
    daemon.quit();
    expect_nothing_left(suite.keyboard);
    return seen;
}

} // namespace

void burst_cases(suite_context& suite)
{
    for (const auto& row : burst_table)
        suite.run(row.name, [&] { return burst(suite, row); });
}

} // namespace vm
