// The keyboard's key state as the loop and the start-up wait read it, from a
// script in place of EVIOCGKEY: the bitmap the kernel copies, as many bytes
// as the request asks for, one scripted state per read. The kernel reads
// the state after the loop has read the batch, so a state here says what
// the keyboard has down once every record of that batch has happened.

#include "daemon/keyboard.hpp"
#include "loop_fixture.hpp"
#include "support/printers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using ::PrintTo;
using std::chrono::milliseconds;
using steady = std::chrono::steady_clock;

// The codes down, or no state at all (the handle has none).
using key_state = std::optional<std::vector<uint16_t>>;

// What the scripted read hands out: a reader is a plain function, so the
// script is the one thing it can consult. Set before the code under test
// starts, read back after it has stopped.
struct state_script {
    std::vector<key_state> states; // one per read, in order
    bool last_repeats = false;     // reads after the last state get it again
    size_t reads = 0;
    bool overrun = false; // read more often than scripted
};
state_script script;

// As the kernel's key-state read (bits_to_user): the key bitmap in words of
// the caller's unsigned long, cut to `size` bytes; the size copied, or -1.
int scripted_key_state(int, void* bits, size_t size)
{
    const size_t at = script.reads++;
    if (at >= script.states.size() && !script.last_repeats) {
        script.overrun = true;
        return -1;
    }
    const key_state& state = script.states[std::min(at, script.states.size() - 1)];
    if (!state)
        return -1;
    constexpr unsigned word_bits = sizeof(unsigned long) * CHAR_BIT;
    unsigned long bitmap[KEY_MAX / word_bits + 1] = {};
    for (const uint16_t code : *state)
        bitmap[code / word_bits] |= 1UL << (code % word_bits);
    const size_t copied = std::min(size, sizeof bitmap);
    memcpy(bits, bitmap, copied);
    return static_cast<int>(copied);
}

class scripted_state : public loop_fixture {
protected:
    void SetUp() override
    {
        loop_fixture::SetUp();
        script = state_script{};
    }

    // Runs the loop over the batches, the quit chord after them, and returns
    // the device's log before the chord's reports.
    std::vector<record> device_log(const std::vector<std::vector<record>>& batches,
                                   std::vector<key_state> states)
    {
        script.states = std::move(states);
        for (const std::vector<record>& batch : batches)
            send_batch(batch);
        send_batch(quit_chord);
        EXPECT_EQ(run_loop(scripted_key_state), 0);
        EXPECT_FALSE(script.overrun) << "the state was read more often than the drops ask for";
        EXPECT_EQ(script.reads, script.states.size());
        std::vector<record> log = sent();
        if (log.size() < quit_reports.size() ||
            !std::equal(quit_reports.rbegin(), quit_reports.rend(), log.rbegin())) {
            ADD_FAILURE() << "the log does not end with the quit chord";
            return log;
        }
        log.resize(log.size() - quit_reports.size());
        return log;
    }
};

// A is pressed after the drop's report, in the same batch, so the resync
// spares it; it was released before the state was read, and the read
// dropped that release from the queue. Only the second comparison, after
// the batch's last record, hands it on; B, still held, stays down.
TEST_F(scripted_state, a_key_released_while_the_state_is_read_does_not_stay_down)
{
    const std::vector<record> log = device_log(
        {{dropped, syn(), key(KEY_A, 1), syn(), key(KEY_B, 1), syn()}, {key(KEY_B, 0), syn()}},
        {std::vector<uint16_t>{KEY_B}});
    EXPECT_EQ(log, key_report(KEY_A, 1) + key_report(KEY_B, 1) + key_report(KEY_A, 0) +
                       key_report(KEY_B, 0));
}

// Both drops read the same state, as two reads a moment apart would: A held
// throughout, B released in the second gap. The second report hands B's
// release on before C, which came after it; left to the batch's end, the
// release would follow C's press.
TEST_F(scripted_state, a_second_drop_in_one_read_is_resynced_at_its_own_report)
{
    const std::vector<uint16_t> held = {KEY_A, KEY_C};
    const std::vector<record> log =
        device_log({{key(KEY_A, 1), syn(), dropped, syn(), key(KEY_B, 1), syn(), dropped,
                     key(KEY_B, 0), syn(), key(KEY_C, 1), syn()},
                    {key(KEY_C, 0), syn(), key(KEY_A, 0), syn()}},
                   {held, held});
    EXPECT_EQ(log, key_report(KEY_A, 1) + key_report(KEY_B, 1) + key_report(KEY_B, 0) +
                       key_report(KEY_C, 1) + key_report(KEY_C, 0) + key_report(KEY_A, 0));
}

// Keys held through one drop and released in the next, at codes where the
// state's words end: 32 bits in the 32-bit tree, 64 here. A drop that
// reads less of the state than there is takes them for released.
struct held_case {
    const char* name;
    std::vector<uint16_t> held; // in the order of their codes
};

const held_case held_table[] = {
    {"F7 and Option, past the first 64 bits", {KEY_F7, KEY_OPTION}},
    {"either side of 32 and 64 bits", {31, 32, 63, 64}},
    {"the last code", {KEY_MAX}},
};

class held_through_a_drop : public scripted_state,
                            public ::testing::WithParamInterface<held_case> {};

TEST_P(held_through_a_drop, survives_it_and_is_released_when_the_state_says_up)
{
    const held_case& c = GetParam();
    // Each key record goes on as a report of its own, so the records sent
    // are what the device logs.
    std::vector<record> presses;
    std::vector<record> releases;
    for (const uint16_t code : c.held) {
        presses = presses + key_report(code, 1);
        releases = releases + key_report(code, 0);
    }
    // A key after the first drop's report shows that nothing is released
    // there.
    const std::vector<record> marker = key_report(KEY_Z, 1) + key_report(KEY_Z, 0);
    const std::vector<record> log =
        device_log({presses, std::vector<record>{dropped, syn()} + marker, {dropped, syn()}},
                   {c.held, std::vector<uint16_t>{}});
    EXPECT_EQ(log, presses + marker + releases);
}

INSTANTIATE_TEST_SUITE_P(codes, held_through_a_drop, ::testing::ValuesIn(held_table),
                         case_name<held_case>);

// The start-up wait, on the scripted state. It polls every 10 ms for at
// most two seconds.
struct wait_case {
    const char* name;
    std::vector<key_state> states;
    bool last_repeats;
    size_t reads;          // how many the wait takes; 0: not counted
    milliseconds at_least; // how long it takes at the least
};

const wait_case wait_table[] = {
    {"no key down: no wait", {std::vector<uint16_t>{}}, false, 1, milliseconds(0)},
    {"no key state: no wait", {std::nullopt}, false, 1, milliseconds(0)},
    {"Enter held for three polls",
     {std::vector<uint16_t>{KEY_ENTER}, std::vector<uint16_t>{KEY_ENTER},
      std::vector<uint16_t>{KEY_ENTER}, std::vector<uint16_t>{}},
     false,
     4,
     milliseconds(30)},
    {"a key past the first word counts",
     {std::vector<uint16_t>{KEY_OPTION}, std::vector<uint16_t>{}},
     false,
     2,
     milliseconds(10)},
    {"a key never released: two seconds",
     {std::vector<uint16_t>{KEY_F7}},
     true,
     0,
     milliseconds(1990)},
};

class start_wait : public ::testing::TestWithParam<wait_case> {};

TEST_P(start_wait, polls_until_no_key_is_down)
{
    const wait_case& c = GetParam();
    script = state_script{c.states, c.last_repeats};
    std::atomic<bool> done{false};
    const auto started = steady::now();
    std::thread waiting([&done] {
        wait_for_keys_released(-1, scripted_key_state);
        done = true;
    });
    // Bounded here, twice the longest wait: a wait that never ends cannot
    // be stopped, so the binary gives up.
    while (!done && steady::now() - started < milliseconds(4000))
        std::this_thread::sleep_for(milliseconds(2));
    if (!done) {
        std::fprintf(stderr, "loop_tests: the start-up wait does not end; giving up\n");
        std::_Exit(1);
    }
    const auto took = steady::now() - started;
    waiting.join();
    EXPECT_FALSE(script.overrun);
    if (c.reads != 0) {
        EXPECT_EQ(script.reads, c.reads);
    }
    EXPECT_GE(took, c.at_least);
}

INSTANTIATE_TEST_SUITE_P(states, start_wait, ::testing::ValuesIn(wait_table), case_name<wait_case>);

} // namespace
