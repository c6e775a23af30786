#include "common/gtest_records.hpp"
#include "daemon/event_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <thread>

namespace {

using ::PrintTo;
using std::chrono::milliseconds;
using steady = std::chrono::steady_clock;

const std::vector<record> quit_chord = {key(KEY_LEFTCTRL, 1), key(KEY_OPTION, 1)};
const std::vector<record> quit_reports = key_report(KEY_LEFTCTRL, 1) + key_report(KEY_OPTION, 1);

// How long a loop may take to stop once it has everything it needs to: a
// loop that spins, waits on the wrong handle or blocks on a full device
// fails its own case within this, instead of hanging the whole binary.
constexpr milliseconds stop_bound{5000};
// How long a record the loop owes may take to arrive.
constexpr int record_wait_ms = 3000;

// No SA_RESTART: a signal makes read and select fail with EINTR.
void on_signal(int) {}

// The real loop, on a thread of its own, against a keyboard that is a
// packet socketpair: each send_batch is one message, so each read takes
// exactly that batch, as a read of an evdev node takes what the kernel has
// queued.
class event_loop : public device_fixture {
protected:
    int keyboard_in = -1; // the test writes keyboard records here
    int keyboard_fd = -1; // the loop reads them here
    std::thread loop_thread;
    std::atomic<bool> loop_done{false};
    int loop_status = -1;
    struct sigaction old_action {};

    void SetUp() override
    {
        device_fixture::SetUp();
        struct sigaction action {};
        action.sa_handler = on_signal;
        ASSERT_EQ(sigaction(SIGUSR1, &action, &old_action), 0);
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
        keyboard_in = pair[0];
        keyboard_fd = pair[1];
    }

    void TearDown() override
    {
        // End of file ends a loop that a failed case left running.
        if (keyboard_in >= 0)
            close(keyboard_in);
        keyboard_in = -1;
        if (loop_thread.joinable())
            join_loop();
        close(keyboard_fd);
        sigaction(SIGUSR1, &old_action, nullptr);
        device_fixture::TearDown();
    }

    void send_batch(const std::vector<record>& records, size_t extra_bytes = 0)
    {
        std::vector<unsigned char> bytes(records.size() * sizeof(input_event) + extra_bytes, 0xa5);
        for (size_t i = 0; i < records.size(); ++i) {
            input_event ev = to_event(records[i]);
            ev.input_event_sec = 1234; // the kernel's stamp; never sent on
            memcpy(bytes.data() + i * sizeof ev, &ev, sizeof ev);
        }
        ASSERT_EQ(send(keyboard_in, bytes.data(), bytes.size(), 0),
                  static_cast<ssize_t>(bytes.size()));
    }

    void start_loop(int fd)
    {
        loop_thread = std::thread([this, fd] {
            loop_status = run_event_loop(fd);
            loop_done = true;
        });
    }
    void start_loop() { start_loop(keyboard_fd); }

    bool wait_done(milliseconds bound)
    {
        const auto end = steady::now() + bound;
        while (!loop_done && steady::now() < end)
            std::this_thread::sleep_for(milliseconds(2));
        return loop_done;
    }

    // The loop's status once it has stopped, within stop_bound. A loop that
    // does not stop fails the case and is forced out: the quit flag for a
    // loop that spins, end of file on both sockets for one blocked in a read
    // or a write, and signals for one waiting where no input comes.
    int join_loop()
    {
        if (!wait_done(stop_bound)) {
            ADD_FAILURE() << "the loop did not stop within " << stop_bound.count() << " ms";
            emulator_state.quit_requested = 1;
            if (keyboard_in >= 0)
                shutdown(keyboard_in, SHUT_RDWR);
            shutdown(device_end, SHUT_RDWR);
            const auto end = steady::now() + stop_bound;
            while (!wait_done(milliseconds(20)) && steady::now() < end)
                pthread_kill(loop_thread.native_handle(), SIGUSR1);
            if (!loop_done) {
                std::fprintf(stderr, "loop_tests: a loop cannot be stopped; giving up\n");
                std::_Exit(1);
            }
        }
        loop_thread.join();
        return loop_status;
    }

    // The loop run over batches already sent, to its end.
    int run_loop()
    {
        start_loop();
        return join_loop();
    }

    // Whether a batch is still waiting, unread, for the loop.
    bool batch_left_unread()
    {
        unsigned char byte;
        return recv(keyboard_fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 1;
    }

    // The next `n` records from the device, each within record_wait_ms.
    std::vector<record> receive(size_t n)
    {
        std::vector<record> got;
        record r;
        while (got.size() < n && next_record(device_end, r, record_wait_ms))
            got.push_back(r);
        return got;
    }

    // Whether nothing arrives for `quiet_ms`.
    bool quiet_for(int quiet_ms)
    {
        record r;
        return !next_record(device_end, r, quiet_ms);
    }
};

TEST_F(event_loop, only_key_records_reach_the_translator)
{
    send_batch({msc(30), key(KEY_A, 1), syn(), {EV_LED, 0, 1}, key(KEY_A, 0), syn()});
    send_batch(quit_chord);
    EXPECT_EQ(run_loop(), 0);
    EXPECT_EQ(sent(), key_report(KEY_A, 1) + key_report(KEY_A, 0) + quit_reports);
}

// The whole batch that holds the quit chord is dispatched, under the mode
// the chord left (off), and nothing after it is read.
struct batch_case {
    const char* name;
    int32_t mouse_mode;
    std::vector<record> after_chord;
};

std::vector<record> letters(int n)
{
    std::vector<record> out;
    for (int i = 0; i < n; ++i)
        out.push_back(key(static_cast<uint16_t>(KEY_A + i % 3), i % 2));
    return out;
}

const batch_case chord_batch_table[] = {
    // 64 records, the most one read takes.
    {"62 letters after the chord", 0, letters(62)},
    {"mouse mode keys after the chord pass unchanged",
     1,
     {key(KEY_STOPCD, 1), key(KEY_A, 1), key(KEY_UP, 1)}},
};

class chord_batch : public event_loop, public ::testing::WithParamInterface<batch_case> {};

TEST_P(chord_batch, is_dispatched_whole_and_nothing_more_is_read)
{
    const batch_case& c = GetParam();
    emulator_state.mouse_mode = c.mouse_mode;
    send_batch(quit_chord + c.after_chord);
    send_batch({key(KEY_Z, 1)});
    EXPECT_EQ(run_loop(), 0);
    std::vector<record> want = quit_reports;
    for (const record& r : c.after_chord)
        want = want + key_report(r.code, r.value);
    EXPECT_EQ(sent(), want);
    EXPECT_TRUE(batch_left_unread());
}

INSTANTIATE_TEST_SUITE_P(batches, chord_batch, ::testing::ValuesIn(chord_batch_table),
                         case_name<batch_case>);

TEST_F(event_loop, partial_trailing_record_is_ignored)
{
    // The batch buffer is reused: the part of a record that ends the second
    // batch lands on the slot where the first batch's third key lay, over
    // its time fields only. Only the two whole keys of the second batch go.
    static_assert(sizeof(input_event) / 2 <= offsetof(input_event, type));
    send_batch({key(KEY_A, 1), key(KEY_B, 1), key(KEY_C, 1)});
    send_batch({key(KEY_A, 0), key(KEY_B, 0)}, sizeof(input_event) / 2);
    send_batch({}, sizeof(input_event) - 1); // less than one record
    send_batch(quit_chord);
    EXPECT_EQ(run_loop(), 0);
    EXPECT_EQ(sent(), key_report(KEY_A, 1) + key_report(KEY_B, 1) + key_report(KEY_C, 1) +
                          key_report(KEY_A, 0) + key_report(KEY_B, 0) + quit_reports);
}

TEST_F(event_loop, mode_switched_mid_batch_applies_to_the_rest_of_it)
{
    // The stop key's release follows its press, made before the switch; the
    // end key pressed after it is the right button.
    send_batch({key(KEY_STOPCD, 1), key(KEY_OPTION, 1), key(KEY_STOPCD, 0), key(KEY_END, 1),
                key(KEY_END, 0), key(KEY_OPTION, 0)});
    send_batch(quit_chord);
    EXPECT_EQ(run_loop(), 0);
    EXPECT_EQ(sent(), key_report(KEY_STOPCD, 1) + key_report(KEY_OPTION, 1) +
                          key_report(KEY_STOPCD, 0) + key_report(BTN_RIGHT, 1) +
                          key_report(BTN_RIGHT, 0) + key_report(KEY_OPTION, 0) + quit_reports);
}

TEST_F(event_loop, held_arrow_ticks_and_accelerates_until_released)
{
    emulator_settings.repeat_interval_us = 10000;
    start_loop();
    const auto pressed = steady::now();
    send_batch({key(KEY_OPTION, 1), key(KEY_RIGHT, 1), syn()});
    EXPECT_EQ(receive(2), key_report(KEY_OPTION, 1));
    EXPECT_EQ(receive(3), motion(0, 3)); // the press is step 1
    // Ticks bring steps 2 to 10, each a whole interval after the one
    // before (select never ends a wait early): nine intervals at the least.
    EXPECT_EQ(receive(27), repeated(motion(0, 3), 6) + repeated(motion(0, 6), 3));
    EXPECT_GE(steady::now() - pressed, milliseconds(90)) << "ticks came early";
    send_batch({key(KEY_RIGHT, 0), syn()});
    // Ticks already on their way before the release may still arrive.
    std::vector<record> after;
    record r;
    while (after.size() < 300 && next_record(device_end, r, record_wait_ms)) {
        after.push_back(r);
        if (r == rel(REL_X, 0))
            break;
    }
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[after.size() - 2], rel(REL_Y, 0));
    EXPECT_EQ(receive(1), std::vector<record>{syn()});
    // At rest: twenty quiet intervals bring nothing more.
    EXPECT_TRUE(quiet_for(200)) << "tick after release";
    send_batch(quit_chord);
    EXPECT_EQ(join_loop(), 0);
    EXPECT_EQ(sent(), quit_reports);
}

TEST_F(event_loop, any_keyboard_input_ends_the_wait_without_a_tick)
{
    emulator_settings.repeat_interval_us = 1000000;
    start_loop();
    send_batch({key(KEY_OPTION, 1), key(KEY_DOWN, 1)});
    EXPECT_EQ(receive(5), key_report(KEY_OPTION, 1) + motion(3, 0));
    // Non-key records every 50 ms for 1.5 s: no wait lasts a whole second,
    // so no tick, although an arrow is held.
    for (int i = 0; i < 30; ++i) {
        send_batch({msc(i), syn()});
        std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_EQ(sent(), std::vector<record>{});
    // Quiet again: the tick comes one whole interval later.
    EXPECT_EQ(receive(3), motion(3, 0));
    send_batch(quit_chord);
    EXPECT_EQ(join_loop(), 0);
}

TEST_F(event_loop, no_time_limit_means_no_ticks)
{
    emulator_settings.repeat_interval_us = 0;
    start_loop();
    send_batch({key(KEY_OPTION, 1), key(KEY_LEFT, 1)});
    EXPECT_EQ(receive(5), key_report(KEY_OPTION, 1) + motion(0, -3));
    EXPECT_TRUE(quiet_for(300));
    send_batch({key(KEY_LEFT, 2)}); // a kernel repeat still moves it
    EXPECT_EQ(receive(3), motion(0, -3));
    send_batch(quit_chord);
    EXPECT_EQ(join_loop(), 0);
}

// A signal ends a read or a wait with EINTR; the loop starts its pass
// again. Interrupted in normal mode it reads again; interrupted in the
// mouse-mode wait with an arrow held it waits again, so the ticks go on:
// a loop that read instead would sit in the read, with no tick.
TEST_F(event_loop, interrupted_read_or_wait_starts_the_pass_again)
{
    emulator_settings.repeat_interval_us = 20000;
    stderr_capture errors;
    start_loop();
    const pthread_t loop_handle = loop_thread.native_handle();

    for (int i = 0; i < 20; ++i) { // reads
        pthread_kill(loop_handle, SIGUSR1);
        std::this_thread::sleep_for(milliseconds(3));
    }
    send_batch({key(KEY_OPTION, 1)});
    EXPECT_EQ(receive(2), key_report(KEY_OPTION, 1));
    send_batch({key(KEY_UP, 1)});
    EXPECT_EQ(receive(3), motion(-3, 0));
    // One signal at a time: a second one would also end a read that the
    // first wrongly began.
    for (int round = 0; round < 3; ++round) {
        pthread_kill(loop_handle, SIGUSR1);
        std::this_thread::sleep_for(milliseconds(5));
        sent(); // the ticks before it
        const std::vector<report> tick = split_reports(receive(3));
        ASSERT_EQ(tick.size(), 1u) << "no tick after the wait was interrupted";
        ASSERT_EQ(tick[0].size(), 2u);
        EXPECT_LT(tick[0][0].value, 0) << describe(tick[0]); // up
        EXPECT_EQ(tick[0][1], rel(REL_X, 0));
    }
    send_batch({key(KEY_UP, 0), syn()});
    while (!quiet_for(100)) {
    }
    send_batch(quit_chord);
    EXPECT_EQ(join_loop(), 0);
    EXPECT_EQ(errors.text(), "");
}

struct failure_case {
    const char* name;
    int32_t mouse_mode;
    bool closed_handle; // the loop gets a handle just closed
    const char* message;
};

const failure_case failure_table[] = {
    {"keyboard gone: end of file", 0, false, "Keyboard read failed: end of file\n"},
    {"keyboard gone in mouse mode", 1, false, "Keyboard read failed: end of file\n"},
    {"read error", 0, true, "Keyboard read failed: Bad file descriptor\n"},
    {"wait error", 1, true, "Keyboard wait failed: Bad file descriptor\n"},
};

class loop_failure : public event_loop, public ::testing::WithParamInterface<failure_case> {};

TEST_P(loop_failure, prints_why_and_returns_1)
{
    const failure_case& c = GetParam();
    emulator_state.mouse_mode = c.mouse_mode;
    close(keyboard_in);
    keyboard_in = -1;
    stderr_capture errors;
    int fd = keyboard_fd;
    if (c.closed_handle) {
        // read and select both refuse it. (select ignores handles beyond
        // the process's table, so it must be a low number.)
        fd = dup(keyboard_fd);
        close(fd);
    }
    start_loop(fd);
    EXPECT_EQ(join_loop(), 1);
    EXPECT_EQ(errors.text(), c.message);
    EXPECT_EQ(sent(), std::vector<record>{});
}

INSTANTIATE_TEST_SUITE_P(failures, loop_failure, ::testing::ValuesIn(failure_table),
                         case_name<failure_case>);

} // namespace
