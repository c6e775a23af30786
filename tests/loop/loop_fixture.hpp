#pragma once
// The real event loop on a thread of its own, against a socket keyboard:
// each batch sent is one read of the loop, as a read of an evdev node takes
// what the kernel has queued. Every case bounds its own loop: one that does
// not stop fails the case within a few seconds instead of hanging the whole
// binary.

#include "common/drain.hpp"
#include "common/records.hpp"
#include "common/socket_keyboard.hpp"
#include "daemon/emulator_records.hpp"
#include "daemon/event_loop.hpp"
#include "daemon/keyboard.hpp"
#include "support/device_fixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

constexpr record dropped{EV_SYN, SYN_DROPPED, 0};

const std::vector<record> quit_chord = {key(KEY_LEFTCTRL, 1), key(KEY_OPTION, 1)};
const std::vector<record> quit_reports = key_report(KEY_LEFTCTRL, 1) + key_report(KEY_OPTION, 1);

// How long a loop may take to stop once it has everything it needs to: a
// loop that spins, waits on the wrong handle or blocks on a full device
// fails its own case within this.
constexpr std::chrono::milliseconds stop_bound{5000};
// How long a record the loop owes may take to arrive.
constexpr int record_wait_ms = 3000;

// No SA_RESTART: a signal makes read and select fail with EINTR.
inline void ignore_signal(int) {}

class loop_fixture : public device_fixture {
protected:
    using steady = std::chrono::steady_clock;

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
        action.sa_handler = ignore_signal;
        ASSERT_EQ(sigaction(SIGUSR1, &action, &old_action), 0);
        packet_pair keyboard;
        ASSERT_TRUE(open_packet_pair(keyboard));
        keyboard_in = keyboard.test_end;
        keyboard_fd = keyboard.daemon_end;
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
        ASSERT_TRUE(::send_batch(keyboard_in, records, extra_bytes));
    }

    // The loop on `fd`, its key state read by `read_state`: on a socket the
    // kernel's read finds none.
    void start_loop(int fd, key_state_reader read_state = read_kernel_key_state)
    {
        loop_thread = std::thread([this, fd, read_state] {
            loop_status = run_event_loop(fd, read_state);
            loop_done = true;
        });
    }
    void start_loop() { start_loop(keyboard_fd); }

    bool wait_done(std::chrono::milliseconds bound)
    {
        const auto end = steady::now() + bound;
        while (!loop_done && steady::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
            while (!wait_done(std::chrono::milliseconds(20)) && steady::now() < end)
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
    int run_loop(key_state_reader read_state = read_kernel_key_state)
    {
        start_loop(keyboard_fd, read_state);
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

    // Records from the device up to one that equals `last`, for at most
    // stop_bound: a loop that keeps sending something else cannot hold the
    // case.
    std::vector<record> receive_until(const record& last)
    {
        const auto end = steady::now() + stop_bound;
        std::vector<record> got;
        record r;
        while (steady::now() < end && next_record(device_end, r, record_wait_ms)) {
            got.push_back(r);
            if (r == last)
                break;
        }
        return got;
    }

    // Whether nothing arrives for `quiet_ms`.
    bool quiet_for(int quiet_ms)
    {
        record r;
        return !next_record(device_end, r, quiet_ms);
    }
};
