// The keyboard's lights through the real loop: LED records that the uinput
// handle gives back (here the device's socketpair, written by the test as
// uinput_read hands them out, several to a read) come out on the keyboard's
// handle as one report, in normal mode, in mouse mode and while it waits to
// tick; and the LED that shows mouse mode.

#include "loop_fixture.hpp"
#include "support/printers.hpp"

#include <gtest/gtest.h>

#include <map>
#include <poll.h>

namespace {

using ::PrintTo;

constexpr record led(uint16_t code, int32_t value)
{
    return {EV_LED, code, value};
}

constexpr uint32_t bit(int code)
{
    return uint32_t{1} << code;
}

// What main leaves for a keyboard with the three lock lights.
constexpr uint32_t lock_lights = bit(LED_NUML) | bit(LED_CAPSL) | bit(LED_SCROLLL);

class lights_loop : public loop_fixture {
protected:
    void SetUp() override
    {
        loop_fixture::SetUp();
        emulator_state.device_leds = lock_lights;
    }

    // Records as one read of the uinput handle hands them to the loop.
    void give_back(const std::vector<record>& records)
    {
        ASSERT_TRUE(::send_batch(device_end, records));
    }

    // What the loop wrote to the keyboard: `n` records, each within
    // record_wait_ms.
    std::vector<record> written(size_t n)
    {
        std::vector<record> got;
        while (got.size() < n) {
            pollfd watch{keyboard_in, POLLIN, 0};
            if (poll(&watch, 1, record_wait_ms) != 1)
                break;
            const std::vector<record> more = drain(keyboard_in);
            if (more.empty())
                break;
            got.insert(got.end(), more.begin(), more.end());
        }
        return got;
    }

    // Whether the loop writes nothing to the keyboard for `quiet_ms`.
    bool keyboard_quiet_for(int quiet_ms)
    {
        pollfd watch{keyboard_in, POLLIN, 0};
        return poll(&watch, 1, quiet_ms) == 0;
    }

    // Whether a record given back still waits, unread, on the uinput handle.
    bool given_back_unread()
    {
        unsigned char byte;
        return recv(emulator_state.uinput_fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 1;
    }
};

struct light_case {
    const char* name;
    int32_t mouse_mode;
    int32_t interval_us;
    std::vector<record> given; // one read of the uinput handle
    std::vector<record> want;  // on the keyboard; empty: nothing at all
};

const light_case light_table[] = {
    {"normal mode", 0, 50000, {led(LED_CAPSL, 1)}, {led(LED_CAPSL, 1), syn()}},
    {"mouse mode, waiting to tick", 1, 1000000, {led(LED_NUML, 1)}, {led(LED_NUML, 1), syn()}},
    {"mouse mode without a time limit", 1, 0, {led(LED_SCROLLL, 1)}, {led(LED_SCROLLL, 1), syn()}},
    {"the last value of each LED in a read, in the order of the codes",
     0,
     50000,
     {led(LED_SCROLLL, 1), led(LED_NUML, 1), led(LED_CAPSL, 1), led(LED_NUML, 0), led(LED_CAPSL, 0),
      led(LED_CAPSL, 1)},
     {led(LED_NUML, 0), led(LED_CAPSL, 1), led(LED_SCROLLL, 1), syn()}},
    {"any value but 0 lights it", 0, 50000, {led(LED_CAPSL, 7)}, {led(LED_CAPSL, 1), syn()}},
    {"what is not a declared LED is passed over",
     1,
     1000000,
     {led(LED_KANA, 1), {EV_SND, SND_BELL, 1}, key(KEY_A, 1), led(LED_CAPSL, 0)},
     {led(LED_CAPSL, 0), syn()}},
    {"a read without a declared LED writes nothing", 0, 50000, {led(LED_KANA, 1), syn()}, {}},
};

class light_given_back : public lights_loop, public ::testing::WithParamInterface<light_case> {};

TEST_P(light_given_back, reaches_the_keyboard_with_no_key_after_it)
{
    const light_case& c = GetParam();
    emulator_state.mouse_mode = c.mouse_mode;
    emulator_settings.repeat_interval_us = c.interval_us;
    start_loop();
    give_back(c.given);
    if (c.want.empty())
        EXPECT_TRUE(keyboard_quiet_for(200)) << describe(written(1));
    else
        EXPECT_EQ(written(c.want.size()), c.want);
    EXPECT_EQ(sent(), std::vector<record>{}) << "the device got something of the light";
    EXPECT_FALSE(given_back_unread());

    // The keys go on as before.
    send_batch({key(KEY_Z, 1), syn()});
    EXPECT_EQ(receive(2), key_report(KEY_Z, 1));
    send_batch(quit_chord);
    EXPECT_EQ(join_loop(), 0);
    EXPECT_TRUE(keyboard_quiet_for(0)) << describe(written(1));
}

INSTANTIATE_TEST_SUITE_P(reads, light_given_back, ::testing::ValuesIn(light_table),
                         case_name<light_case>);

// A light given back while an arrow is held ends a wait; the ticks go on
// after it.
TEST_F(lights_loop, a_light_between_ticks_leaves_the_ticks_going)
{
    emulator_settings.repeat_interval_us = 10000;
    start_loop();
    send_batch({key(KEY_OPTION, 1), key(KEY_RIGHT, 1), syn()});
    EXPECT_EQ(receive(5), key_report(KEY_OPTION, 1) + motion(0, 3));
    EXPECT_EQ(receive(3), motion(0, 3)); // a tick
    give_back({led(LED_CAPSL, 1)});
    EXPECT_EQ(written(2), (std::vector<record>{led(LED_CAPSL, 1), syn()}));
    sent(); // the ticks so far
    const std::vector<report> tick = split_reports(receive(3));
    ASSERT_EQ(tick.size(), 1u) << "no tick after the light";
    EXPECT_EQ(tick[0].size(), 2u);
    send_batch({key(KEY_RIGHT, 0), syn()});
    receive_until(rel(REL_X, 0));
    send_batch(quit_chord);
    EXPECT_EQ(join_loop(), 0);
}

// More changes at once than one read takes (16 records), queued before the
// loop reads: each read writes one report with each LED once, and the last
// value of every LED is the last one given.
TEST_F(lights_loop, many_changes_at_once_leave_the_last_value_of_each)
{
    const int codes[] = {LED_NUML, LED_CAPSL, LED_SCROLLL};
    std::map<int, int32_t> last;
    std::vector<std::vector<record>> reads(3);
    for (int i = 0; i < 40; ++i) {
        const int code = codes[(i * 7) % 3];
        const int32_t value = (i / 3) % 2;
        reads[i < 16 ? 0 : i < 32 ? 1 : 2].push_back(led(static_cast<uint16_t>(code), value));
        last[code] = value;
    }
    for (const auto& read : reads)
        give_back(read);
    start_loop();

    std::vector<record> got;
    while (split_reports(got).size() < reads.size()) {
        const std::vector<record> more = written(1);
        if (more.empty())
            break;
        got.insert(got.end(), more.begin(), more.end());
    }
    const std::vector<report> reports = split_reports(got);
    ASSERT_EQ(reports.size(), reads.size()) << describe(reports);
    std::map<int, int32_t> shown;
    for (const report& each : reports) {
        std::map<int, int> times;
        for (const record& r : each) {
            EXPECT_EQ(r.type, EV_LED) << describe(each);
            EXPECT_EQ(++times[r.code], 1) << "an LED twice in one report: " << describe(each);
            shown[r.code] = r.value;
        }
    }
    EXPECT_EQ(shown, last);
    send_batch(quit_chord);
    EXPECT_EQ(join_loop(), 0);
}

// The mode LED: off from the start, on with mouse mode, off with it and
// after the quit chord; not declared, so a record of it given back is
// nobody's to pass on.
TEST_F(lights_loop, the_mode_led_follows_mouse_mode_and_ends_off)
{
    emulator_settings.mode_led = LED_SCROLLL;
    emulator_state.device_leds = bit(LED_NUML) | bit(LED_CAPSL);
    start_loop();
    const std::vector<record> off = {led(LED_SCROLLL, 0), syn()};
    const std::vector<record> on = {led(LED_SCROLLL, 1), syn()};
    EXPECT_EQ(written(2), off) << "at the start";

    send_batch({key(KEY_OPTION, 1), syn()});
    EXPECT_EQ(written(2), on);
    send_batch({key(KEY_OPTION, 2), syn(), key(KEY_OPTION, 0), syn(), key(KEY_A, 1), syn()});
    EXPECT_EQ(receive(6),
              key_report(KEY_OPTION, 1) + key_report(KEY_OPTION, 2) + key_report(KEY_OPTION, 0));
    give_back({led(LED_SCROLLL, 0)});
    EXPECT_TRUE(keyboard_quiet_for(200)) << describe(written(1));

    send_batch({key(KEY_OPTION, 1), key(KEY_OPTION, 0), syn()});
    EXPECT_EQ(written(2), off);
    send_batch({key(KEY_OPTION, 1), syn()});
    EXPECT_EQ(written(2), on);
    send_batch(quit_chord);
    EXPECT_EQ(join_loop(), 0);
    EXPECT_EQ(written(2), off) << "after the quit chord";
    EXPECT_TRUE(keyboard_quiet_for(0)) << describe(written(1));
}

// A keyboard without LEDs: the loop never reads the uinput handle and
// never writes to the keyboard, whatever the mode.
TEST_F(lights_loop, without_leds_the_uinput_handle_is_never_read)
{
    emulator_state.device_leds = 0;
    start_loop();
    give_back({led(LED_CAPSL, 1)});
    send_batch({key(KEY_OPTION, 1), key(KEY_OPTION, 0), key(KEY_A, 1), syn()});
    EXPECT_EQ(receive(6),
              key_report(KEY_OPTION, 1) + key_report(KEY_OPTION, 0) + key_report(KEY_A, 1));
    send_batch({key(KEY_OPTION, 1), key(KEY_OPTION, 0), syn()});
    EXPECT_EQ(receive(4), key_report(KEY_OPTION, 1) + key_report(KEY_OPTION, 0));
    EXPECT_TRUE(given_back_unread());
    EXPECT_TRUE(keyboard_quiet_for(100)) << describe(written(1));
    send_batch(quit_chord);
    EXPECT_EQ(join_loop(), 0);
}

} // namespace
