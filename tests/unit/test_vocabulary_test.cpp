// The test vocabulary itself: a fault here would hide a fault of the
// daemon's, so the few places where it decides something are checked.

#include "common/drain.hpp"
#include "common/names.hpp"
#include "common/records.hpp"
#include "common/socket_keyboard.hpp"
#include "support/printers.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

using ::PrintTo;

struct split_case {
    const char* name;
    std::vector<record> records;
    std::vector<report> want;
};

const split_case split_table[] = {
    {"nothing", {}, {}},
    {"one key report", key_report(KEY_A, 1), {{key(KEY_A, 1)}}},
    {"an empty report is a report", {syn()}, {{}}},
    // A reader never sees a report that was not closed: a missing
    // SYN_REPORT shows as a report short.
    {"records after the last SYN_REPORT form no report",
     key_report(KEY_A, 1) + std::vector<record>{rel(REL_Y, 0), rel(REL_X, 3)},
     {{key(KEY_A, 1)}}},
    {"a SYN_REPORT with a value is not a report's end",
     {key(KEY_A, 1), {EV_SYN, SYN_REPORT, 1}, syn()},
     {{key(KEY_A, 1), {EV_SYN, SYN_REPORT, 1}}}},
};

class split : public ::testing::TestWithParam<split_case> {};

TEST_P(split, cuts_at_each_syn_report)
{
    EXPECT_EQ(split_reports(GetParam().records), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(streams, split, ::testing::ValuesIn(split_table), case_name<split_case>);

TEST(names, read_like_an_evtest_log)
{
    EXPECT_EQ(describe(key(BTN_LEFT, 1)), "EV_KEY BTN_LEFT 1");
    EXPECT_EQ(describe(msc(30)), "EV_MSC MSC_SCAN 30");
    EXPECT_EQ(describe(syn()), "EV_SYN SYN_REPORT 0");
    EXPECT_EQ(describe(record{EV_LED, LED_CAPSL, 1}), "EV_LED LED_CAPSL 1");
    EXPECT_EQ(describe(key(0x2ff, 0)), "EV_KEY 767 0"); // no name: the number
    EXPECT_EQ(describe(report{rel(REL_Y, -3), rel(REL_X, 3)}), "[EV_REL REL_Y -3, EV_REL REL_X 3]");
    EXPECT_EQ(describe(std::vector<report>{}), "nothing");
    EXPECT_EQ(describe(std::vector<report>{{key(KEY_OPTION, 1)}, {}}), "[EV_KEY KEY_OPTION 1] []");
}

// A pipe hands out what was written as it comes, not one record per read.
TEST(drain, takes_whole_records_from_a_pipe_and_counts_what_is_wrong)
{
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    input_event events[3] = {to_event(key(KEY_A, 1)), to_event(syn()), to_event(key(KEY_B, 0))};
    events[1].input_event_usec = 5;
    const size_t bytes = 2 * sizeof(input_event) + sizeof(input_event) / 2;
    ASSERT_EQ(write(pipe_fds[1], events, bytes), static_cast<ssize_t>(bytes));
    close(pipe_fds[1]);

    read_faults faults;
    EXPECT_EQ(drain(pipe_fds[0], faults), (std::vector<record>{key(KEY_A, 1), syn()}));
    EXPECT_EQ(faults.partial, 1);
    EXPECT_EQ(faults.stamped, 1);
    close(pipe_fds[0]);
}

TEST(drain, returns_at_once_when_nothing_is_there)
{
    packet_pair pair;
    ASSERT_TRUE(open_packet_pair(pair));
    EXPECT_EQ(drain(pair.test_end), std::vector<record>{}); // a blocking handle too
    record r;
    EXPECT_FALSE(next_record(pair.test_end, r, 10));
    const input_event ev = to_event(key(KEY_C, 2));
    ASSERT_EQ(write(pair.daemon_end, &ev, sizeof ev), static_cast<ssize_t>(sizeof ev));
    ASSERT_TRUE(next_record(pair.test_end, r, 1000));
    EXPECT_EQ(r, key(KEY_C, 2));
    close_packet_pair(pair);
}

} // namespace
