#include "common/gtest_records.hpp"
#include "daemon/event_loop.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <thread>

namespace {

const std::vector<record> quit_chord = {key(KEY_LEFTCTRL, 1), key(KEY_OPTION, 1)};
const std::vector<record> quit_reports = key_report(KEY_LEFTCTRL, 1) + key_report(KEY_OPTION, 1);

// The real loop against a keyboard that is a packet socketpair: each
// send_batch is one message, so each read takes exactly that batch, as a
// read of an evdev node takes what the kernel has queued.
class event_loop : public device_fixture {
protected:
    int keyboard_in = -1; // the test writes keyboard records here
    int keyboard_fd = -1; // the loop reads them here
    std::thread loop_thread;
    int loop_status = -1;

    void SetUp() override
    {
        device_fixture::SetUp();
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
        keyboard_in = pair[0];
        keyboard_fd = pair[1];
    }

    void TearDown() override
    {
        // End of file ends a loop that a failed test left running.
        if (keyboard_in >= 0)
            close(keyboard_in);
        if (loop_thread.joinable())
            loop_thread.join();
        close(keyboard_fd);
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

    void start_loop()
    {
        loop_thread = std::thread([this] { loop_status = run_event_loop(keyboard_fd); });
    }

    int join_loop()
    {
        loop_thread.join();
        return loop_status;
    }

    // Whether a batch is still waiting, unread, for the loop.
    bool batch_left_unread()
    {
        unsigned char byte;
        return recv(keyboard_fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 1;
    }

    // The next `n` records from the device, each within a generous limit.
    std::vector<record> receive(size_t n)
    {
        std::vector<record> got;
        record r;
        while (got.size() < n && next_record(device_end, r, 10000))
            got.push_back(r);
        return got;
    }
};

TEST_F(event_loop, only_key_records_reach_the_translator)
{
    send_batch({msc(30), key(KEY_A, 1), syn(), {EV_LED, 0, 1}, key(KEY_A, 0), syn()});
    send_batch(quit_chord);
    EXPECT_EQ(run_event_loop(keyboard_fd), 0);
    EXPECT_EQ(sent(), key_report(KEY_A, 1) + key_report(KEY_A, 0) + quit_reports);
}

TEST_F(event_loop, whole_batch_after_the_quit_chord_is_dispatched_and_no_more_is_read)
{
    // 64 records, the most one read takes: the chord, then 62 letters that
    // must still go out, by pass-through, before the loop stops.
    std::vector<record> batch = quit_chord;
    std::vector<record> want = quit_reports;
    for (int i = 0; i < 62; ++i) {
        const record letter = key(static_cast<uint16_t>(KEY_A + i % 3), i % 2);
        batch.push_back(letter);
        want = want + key_report(letter.code, letter.value);
    }
    send_batch(batch);
    send_batch({key(KEY_C, 1)});
    EXPECT_EQ(run_event_loop(keyboard_fd), 0);
    EXPECT_EQ(sent(), want);
    EXPECT_TRUE(batch_left_unread());
}

TEST_F(event_loop, quit_chord_then_three_letters_in_mouse_mode)
{
    emulator_state.mouse_mode = 1;
    send_batch(quit_chord + std::vector<record>{key(KEY_STOPCD, 1), key(KEY_A, 1), key(KEY_UP, 1)});
    send_batch({key(KEY_B, 1)});
    EXPECT_EQ(run_event_loop(keyboard_fd), 0);
    // The chord left mouse mode off: the letters after it pass unchanged.
    EXPECT_EQ(sent(), quit_reports + key_report(KEY_STOPCD, 1) + key_report(KEY_A, 1) +
                          key_report(KEY_UP, 1));
    EXPECT_TRUE(batch_left_unread());
}

TEST_F(event_loop, partial_trailing_record_is_ignored)
{
    send_batch({key(KEY_A, 1), key(KEY_B, 1)}, sizeof(input_event) / 2);
    send_batch({}, sizeof(input_event) - 1); // less than one record
    send_batch(quit_chord);
    EXPECT_EQ(run_event_loop(keyboard_fd), 0);
    EXPECT_EQ(sent(), key_report(KEY_A, 1) + key_report(KEY_B, 1) + quit_reports);
}

TEST_F(event_loop, mode_switched_mid_batch_applies_to_the_rest_of_it)
{
    send_batch({key(KEY_STOPCD, 1), key(KEY_OPTION, 1), key(KEY_STOPCD, 0), key(KEY_OPTION, 0)});
    send_batch(quit_chord);
    EXPECT_EQ(run_event_loop(keyboard_fd), 0);
    EXPECT_EQ(sent(), key_report(KEY_STOPCD, 1) + key_report(KEY_OPTION, 1) +
                          key_report(BTN_LEFT, 0) + key_report(KEY_OPTION, 0) + quit_reports);
}

TEST_F(event_loop, held_arrow_ticks_and_accelerates_until_released)
{
    emulator_settings.repeat_interval_us = 10000;
    start_loop();
    send_batch({key(KEY_OPTION, 1), key(KEY_RIGHT, 1), syn()});
    EXPECT_EQ(receive(2), key_report(KEY_OPTION, 1));
    // The press is step 1; ticks bring steps 2 to 10.
    EXPECT_EQ(receive(30), repeated(motion(0, 3), 7) + repeated(motion(0, 6), 3));
    send_batch({key(KEY_RIGHT, 0), syn()});
    // Ticks already on their way before the release may still arrive.
    std::vector<record> after;
    record r;
    while (after.size() < 300 && next_record(device_end, r, 10000)) {
        after.push_back(r);
        if (r == rel(REL_X, 0))
            break;
    }
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[after.size() - 2], rel(REL_Y, 0));
    EXPECT_EQ(receive(1), std::vector<record>{syn()});
    // At rest: twenty quiet intervals bring nothing more.
    EXPECT_FALSE(next_record(device_end, r, 200)) << "tick after release";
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
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
    record r;
    EXPECT_FALSE(next_record(device_end, r, 300));
    send_batch({key(KEY_LEFT, 2)}); // a kernel repeat still moves it
    EXPECT_EQ(receive(3), motion(0, -3));
    send_batch(quit_chord);
    EXPECT_EQ(join_loop(), 0);
}

void on_signal(int) {}

TEST_F(event_loop, interrupted_read_or_wait_starts_the_pass_again)
{
    struct sigaction action {};
    action.sa_handler = on_signal; // no SA_RESTART: read and select fail with EINTR
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
    emulator_settings.repeat_interval_us = 20000;
    testing::internal::CaptureStderr();
    start_loop();
    const pthread_t loop_handle = loop_thread.native_handle();
    for (int round = 0; round < 2; ++round) {
        // The first round interrupts reads, the second mouse-mode waits.
        for (int i = 0; i < 20; ++i) {
            pthread_kill(loop_handle, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        send_batch({key(KEY_OPTION, 1)});
        EXPECT_EQ(receive(2), key_report(KEY_OPTION, 1));
    }
    send_batch(quit_chord);
    EXPECT_EQ(join_loop(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    sigaction(SIGUSR1, &old, nullptr);
}

struct failure_case {
    const char* name;
    int32_t mouse_mode;
    const char* message;
};

const failure_case failure_table[] = {
    {"keyboard gone: end of file", 0, "Keyboard read failed: end of file\n"},
    {"read error", 0, "Keyboard read failed: Bad file descriptor\n"},
    {"wait error", 1, "Keyboard wait failed: Bad file descriptor\n"},
};

class loop_failure : public event_loop, public ::testing::WithParamInterface<failure_case> {};

TEST_P(loop_failure, prints_why_and_returns_1)
{
    const failure_case& c = GetParam();
    emulator_state.mouse_mode = c.mouse_mode;
    close(keyboard_in);
    keyboard_in = -1;
    testing::internal::CaptureStderr();
    int fd = keyboard_fd;
    if (std::string(c.message).find("Bad file") != std::string::npos) {
        // A handle just closed: read and select both refuse it. (select
        // ignores handles beyond the process's table, so it must be a low
        // number.)
        fd = dup(keyboard_fd);
        close(fd);
    }
    EXPECT_EQ(run_event_loop(fd), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(sent(), std::vector<record>{});
}

INSTANTIATE_TEST_SUITE_P(failures, loop_failure, ::testing::ValuesIn(failure_table),
                         case_name<failure_case>);

} // namespace
