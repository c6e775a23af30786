#include "loop_fixture.hpp"
#include "support/printers.hpp"
#include "support/stderr_capture.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <thread>
#include <unistd.h>

namespace {

using ::PrintTo;
using std::chrono::milliseconds;
using steady = std::chrono::steady_clock;

class event_loop : public loop_fixture {};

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
    for (int wait = 0; wait < 50 && !quiet_for(100); ++wait) {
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

// select's fd_set has bits for the handles below FD_SETSIZE only: FD_SET
// of a higher one writes past the set. With every lower handle taken, the
// keyboard opens as the last handle select can watch, then as FD_SETSIZE,
// which is refused.
TEST(open_keyboard, refuses_the_first_handle_select_cannot_watch)
{
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit before = limit;
    if (limit.rlim_cur <= FD_SETSIZE) {
        limit.rlim_cur = FD_SETSIZE + 1;
        if (limit.rlim_max < limit.rlim_cur)
            limit.rlim_max = limit.rlim_cur;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            GTEST_SKIP() << "no handle numbered FD_SETSIZE: the limit of handles stays "
                         << before.rlim_cur;
    }
    std::vector<int> taken;
    for (int fd = 0; fd < FD_SETSIZE - 1; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0)
            continue;
        const int opened = open("/dev/null", O_RDONLY);
        ASSERT_GE(opened, 0);
        taken.push_back(opened);
    }

    const int last = open_keyboard("/dev/null");
    errno = 0;
    const int refused = open_keyboard("/dev/null");
    const int refused_errno = errno;
    const bool left_open = fcntl(FD_SETSIZE, F_GETFD) >= 0;
    if (refused >= 0)
        close(refused);
    if (last >= 0)
        close(last);
    for (const int fd : taken)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &before);

    EXPECT_EQ(last, FD_SETSIZE - 1);
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(refused_errno, EMFILE);
    EXPECT_FALSE(left_open) << "the refused handle stays open";
}

} // namespace
