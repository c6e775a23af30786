#pragma once
// The fixture of every case that runs the daemon's code in this process:
// its records afresh, and a packet socketpair in the uinput node's place.

#include "common/drain.hpp"
#include "common/records.hpp"
#include "common/socket_keyboard.hpp"
#include "daemon/emulator_records.hpp"
#include "support/reset_records.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

// Every record at its initial values, and a packet socketpair standing in
// for the uinput node: each record emit_event writes arrives as one message
// at `device_end`.
class device_fixture : public ::testing::Test {
protected:
    int device_end = -1;

    void SetUp() override
    {
        // A write to a closed peer must fail as a write, not end the test.
        signal(SIGPIPE, SIG_IGN);
        reset_records();
        packet_pair device;
        ASSERT_TRUE(open_packet_pair(device));
        emulator_state.uinput_fd = device.daemon_end;
        device_end = device.test_end;
    }

    void TearDown() override
    {
        packet_pair device{emulator_state.uinput_fd, device_end};
        close_packet_pair(device);
    }

    // Everything sent so far. Each record must arrive whole and with both
    // time fields zero: the kernel stamps what uinput passes on.
    std::vector<record> sent()
    {
        read_faults faults;
        std::vector<record> got = drain(device_end, faults);
        EXPECT_EQ(faults.partial, 0) << "a record arrived in part";
        EXPECT_EQ(faults.stamped, 0) << "a record carried a time stamp";
        return got;
    }
};
