#pragma once
// GoogleTest glue for the record vocabulary: printers that read like an
// evtest log, test names from table rows, and the socketpair that stands in
// for the uinput node.

#include "common/drain.hpp"
#include "common/names.hpp"
#include "common/records.hpp"
#include "common/reset_records.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <concepts>
#include <csignal>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// Found by argument-dependent lookup, so EXPECT_EQ shows names, not bytes;
// a vector of records or of reports prints through these element by element.
inline void PrintTo(const record& r, std::ostream* os)
{
    *os << describe(r);
}

// A table row printed by its name, not its bytes. Rows live in a test's
// unnamed namespace, where lookup from GoogleTest does not reach: each such
// namespace says `using ::PrintTo;`.
template <typename T>
requires requires(const T& row)
{
    {
        row.name
        } -> std::convertible_to<const char*>;
}
void PrintTo(const T& row, std::ostream* os)
{
    *os << row.name;
}

// What the code under test writes to standard error while this lives. The
// capture ends with the object, so a failed ASSERT cannot leave it on for
// the next case (GoogleTest allows one at a time).
class stderr_capture {
public:
    stderr_capture() { ::testing::internal::CaptureStderr(); }
    ~stderr_capture() { text(); }
    stderr_capture(const stderr_capture&) = delete;
    stderr_capture& operator=(const stderr_capture&) = delete;

    // Everything captured; the first call ends the capture.
    const std::string& text()
    {
        if (!taken_) {
            text_ = ::testing::internal::GetCapturedStderr();
            taken_ = true;
        }
        return text_;
    }

private:
    bool taken_ = false;
    std::string text_;
};

// A test name from a table row's `name` field.
template <typename T>
std::string case_name(const ::testing::TestParamInfo<T>& info)
{
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// Both records at their initial values, and a packet socketpair standing in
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
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
        emulator_state.uinput_fd = pair[0];
        device_end = pair[1];
    }

    void TearDown() override
    {
        close(emulator_state.uinput_fd);
        close(device_end);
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
