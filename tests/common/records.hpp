#pragma once

// Reading back what the code under test wrote to the virtual device: the
// device handle is one end of a socketpair, the test holds the other.

#include "daemon/emulator_records.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdint>
#include <linux/input.h>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

struct record {
    uint16_t type;
    uint16_t code;
    int32_t value;
    bool operator==(const record&) const = default;
};

inline record key(uint16_t code, int32_t value)
{
    return {EV_KEY, code, value};
}
inline record rel_x(int32_t value)
{
    return {EV_REL, REL_X, value};
}
inline record rel_y(int32_t value)
{
    return {EV_REL, REL_Y, value};
}
inline record syn()
{
    return {EV_SYN, SYN_REPORT, 0};
}
inline record msc(int32_t value)
{
    return {EV_MSC, MSC_SCAN, value};
}

// A motion report: Y before X, then the report's end.
inline std::vector<record> motion(int32_t y, int32_t x)
{
    return {rel_y(y), rel_x(x), syn()};
}
inline std::vector<record> key_report(uint16_t code, int32_t value)
{
    return {key(code, value), syn()};
}

inline std::vector<record> operator+(std::vector<record> a, const std::vector<record>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::vector<record> repeat_reports(const std::vector<record>& r, int n)
{
    std::vector<record> out;
    for (int i = 0; i < n; ++i)
        out = out + r;
    return out;
}

inline input_event to_event(const record& r)
{
    input_event ev{};
    ev.type = r.type;
    ev.code = r.code;
    ev.value = r.value;
    return ev;
}

inline std::string code_name(uint16_t type, uint16_t code)
{
    if (type == EV_SYN && code == SYN_REPORT)
        return "SYN_REPORT";
    if (type == EV_REL)
        return code == REL_X ? "REL_X" : code == REL_Y ? "REL_Y" : std::to_string(code);
    if (type == EV_MSC)
        return "MSC_SCAN";
    switch (code) {
    case KEY_A: return "KEY_A";
    case KEY_B: return "KEY_B";
    case KEY_C: return "KEY_C";
    case KEY_LEFTCTRL: return "KEY_LEFTCTRL";
    case KEY_RIGHTCTRL: return "KEY_RIGHTCTRL";
    case KEY_OPTION: return "KEY_OPTION";
    case KEY_STOPCD: return "KEY_STOPCD";
    case KEY_END: return "KEY_END";
    case KEY_PLAYCD: return "KEY_PLAYCD";
    case KEY_PAGEUP: return "KEY_PAGEUP";
    case KEY_PAGEDOWN: return "KEY_PAGEDOWN";
    case KEY_HOME: return "KEY_HOME";
    case KEY_UP: return "KEY_UP";
    case KEY_DOWN: return "KEY_DOWN";
    case KEY_LEFT: return "KEY_LEFT";
    case KEY_RIGHT: return "KEY_RIGHT";
    case KEY_F1: return "KEY_F1";
    case KEY_F5: return "KEY_F5";
    case BTN_LEFT: return "BTN_LEFT";
    case BTN_RIGHT: return "BTN_RIGHT";
    case BTN_MIDDLE: return "BTN_MIDDLE";
    default: return std::to_string(code);
    }
}

// A test name from a case's `name` field.
template <typename T>
std::string case_name(const ::testing::TestParamInfo<T>& info)
{
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// Renders a record as an evtest-like line, so failures read as key logs.
inline void PrintTo(const record& r, std::ostream* os)
{
    const char* type = r.type == EV_SYN   ? "EV_SYN"
                       : r.type == EV_KEY ? "EV_KEY"
                       : r.type == EV_REL ? "EV_REL"
                       : r.type == EV_MSC ? "EV_MSC"
                                          : "EV_?";
    *os << type << ' ' << code_name(r.type, r.code) << ' ' << r.value;
}

// Every record waiting on `fd`, decoded. Each record must arrive whole,
// with both time fields zero.
inline std::vector<record> drain(int fd)
{
    std::vector<record> out;
    input_event ev;
    ssize_t got;
    while ((got = recv(fd, &ev, sizeof ev, MSG_DONTWAIT)) > 0) {
        EXPECT_EQ(got, static_cast<ssize_t>(sizeof ev)) << "a record arrived in part";
        EXPECT_EQ(ev.input_event_sec, 0);
        EXPECT_EQ(ev.input_event_usec, 0);
        out.push_back({ev.type, ev.code, ev.value});
    }
    return out;
}

// Waits up to `timeout_ms` for one record on `fd`.
inline bool next_record(int fd, record& out, int timeout_ms)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1)
        return false;
    input_event ev;
    if (recv(fd, &ev, sizeof ev, 0) != static_cast<ssize_t>(sizeof ev))
        return false;
    out = {ev.type, ev.code, ev.value};
    return true;
}

// Both records at their initial values, and a socketpair standing in for
// the uinput node: records from emit_event arrive, one per message, at
// `device_end`.
class device_fixture : public ::testing::Test {
protected:
    int device_end = -1;

    void SetUp() override
    {
        signal(SIGPIPE, SIG_IGN);
        emulator_settings = settings_record{};
        emulator_state = state_record{};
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

    std::vector<record> sent() { return drain(device_end); }
};
