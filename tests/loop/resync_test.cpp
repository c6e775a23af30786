// The loop after the kernel dropped records for its keyboard handle: the
// rest of the broken report is dropped, the keys it had as down are handed
// on as released, and what follows the report is handled as usual. The
// keyboard here is a socketpair, which has no key state, so every key
// handled as down counts as released in the gap; the choice by a key state
// is driven directly through release_keys_up, and through the loop with a
// scripted key state in key_state_test.cpp.

#include "daemon/keyboard.hpp"
#include "loop_fixture.hpp"
#include "support/printers.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace {

class resync : public loop_fixture {};

struct drop_case {
    const char* name;
    int32_t mouse_mode;
    std::vector<std::vector<record>> batches; // one read each
    std::vector<record> want;                 // the device's log, before the quit chord's
};

// Kept as written: each case's reads and its log are rows of their own, which
// the formatter would run together.
// clang-format off
const drop_case drop_table[] = {
    {"release lost in the gap is handed on, the next report as usual", 0,
     {{key(KEY_A, 1), syn(), dropped, key(KEY_A, 0), syn(), key(KEY_B, 1), syn(), key(KEY_B, 0), syn()}},
     {key(KEY_A, 1), syn(), key(KEY_A, 0), syn(), key(KEY_B, 1), syn(), key(KEY_B, 0), syn()}},
    {"the broken report is dropped across two reads", 0,
     {{key(KEY_A, 1), syn(), dropped, key(KEY_B, 1)},
      {key(KEY_B, 0), msc(48), key(KEY_C, 1), syn(), key(KEY_C, 0), syn()}},
     {key(KEY_A, 1), syn(), key(KEY_A, 0), syn(), key(KEY_C, 0), syn()}},
    {"dropped in one read, report at the start of the next", 0,
     {{key(KEY_A, 1), syn(), dropped}, {syn(), key(KEY_B, 1), syn()}},
     {key(KEY_A, 1), syn(), key(KEY_A, 0), syn(), key(KEY_B, 1), syn()}},
    {"several keys down are released in the order of their codes", 0,
     {{key(KEY_B, 1), key(KEY_A, 1), syn()}, {dropped, syn()}},
     {key(KEY_B, 1), syn(), key(KEY_A, 1), syn(), key(KEY_A, 0), syn(), key(KEY_B, 0), syn()}},
    {"a key released after the report keeps that release, once", 0,
     {{key(KEY_A, 1), key(KEY_B, 1), syn()}, {dropped, syn(), key(KEY_B, 0), syn()}},
     {key(KEY_A, 1), syn(), key(KEY_B, 1), syn(), key(KEY_A, 0), syn(), key(KEY_B, 0), syn()}},
    {"a key repeated after the report stays down", 0,
     {{key(KEY_A, 1), syn()}, {dropped, syn(), key(KEY_A, 2), syn()}, {key(KEY_A, 0), syn()}},
     {key(KEY_A, 1), syn(), key(KEY_A, 2), syn(), key(KEY_A, 0), syn()}},
    {"a key already released is not released again", 0,
     {{key(KEY_A, 1), syn(), key(KEY_A, 0), syn(), dropped, syn()}},
     {key(KEY_A, 1), syn(), key(KEY_A, 0), syn()}},
    {"an autorepeat whose press was lost counts as down", 0,
     {{dropped, key(KEY_B, 1), syn(), key(KEY_A, 2), syn()}, {dropped, syn()}},
     {key(KEY_A, 2), syn(), key(KEY_A, 0), syn()}},
    {"presses lost in the gap are not replayed", 0,
     {{dropped, key(KEY_A, 1), key(KEY_B, 1), syn(), key(KEY_C, 1), syn(), key(KEY_C, 0), syn()}},
     {key(KEY_C, 1), syn(), key(KEY_C, 0), syn()}},
    {"two drops in one read, each with its own report", 0,
     {{key(KEY_A, 1), syn(), dropped, syn(), key(KEY_B, 1), syn(), dropped, key(KEY_B, 0), syn(),
       key(KEY_C, 1), syn()}},
     {key(KEY_A, 1), syn(), key(KEY_A, 0), syn(), key(KEY_B, 1), syn(), key(KEY_B, 0), syn(),
      key(KEY_C, 1), syn()}},
    // A's press is named again only after the second drop, in a report
    // that is dropped: the first resync releases A.
    {"two drops in one read: a key named after the second does not spare it at the first", 0,
     {{key(KEY_A, 1), syn(), dropped, syn(), key(KEY_B, 1), syn(), dropped, key(KEY_A, 1), syn()}},
     {key(KEY_A, 1), syn(), key(KEY_A, 0), syn(), key(KEY_B, 1), syn(), key(KEY_B, 0), syn()}},
    {"a second drop before the report needs only the one report", 0,
     {{key(KEY_A, 1), syn(), dropped, key(KEY_B, 1), dropped, key(KEY_C, 1), syn(), key(KEY_C, 0),
       syn()}},
     {key(KEY_A, 1), syn(), key(KEY_A, 0), syn(), key(KEY_C, 0), syn()}},
    {"left ctrl released in the gap no longer arms the chord", 0,
     {{key(KEY_LEFTCTRL, 1), syn()}, {dropped, syn()}, {key(KEY_OPTION, 1), syn()},
      {key(KEY_OPTION, 0), syn()}},
     {key(KEY_LEFTCTRL, 1), syn(), key(KEY_LEFTCTRL, 0), syn(), key(KEY_OPTION, 1), syn(),
      key(KEY_OPTION, 0), syn()}},
    {"mouse mode: a button is released as the button", 1,
     {{key(KEY_STOPCD, 1), syn(), key(KEY_END, 1), syn(), dropped, key(KEY_STOPCD, 0), syn()}},
     {key(BTN_LEFT, 1), syn(), key(BTN_RIGHT, 1), syn(), key(BTN_RIGHT, 0), syn(),
      key(BTN_LEFT, 0), syn()}},
    {"mouse mode: page down is released as F5", 1,
     {{key(KEY_PAGEDOWN, 1), syn(), dropped, syn()}},
     {key(KEY_F5, 1), syn(), key(KEY_F5, 0), syn()}},
    {"mouse mode: an arrow's release stops the motion", 1,
     {{key(KEY_UP, 1), syn(), dropped, syn()}},
     {rel(REL_Y, -3), rel(REL_X, 0), syn(),
      rel(REL_Y, 0), rel(REL_X, 0), syn()}},
    // As any release: as its press went out, whatever the mode now.
    {"a button pressed in mouse mode, released after mouse mode went off", 1,
     {{key(KEY_STOPCD, 1), syn(), key(KEY_OPTION, 1), syn(), key(KEY_OPTION, 0), syn()},
      {dropped, syn()}},
     {key(BTN_LEFT, 1), syn(), key(KEY_OPTION, 1), syn(), key(KEY_OPTION, 0), syn(),
      key(BTN_LEFT, 0), syn()}},
};
// clang-format on

void PrintTo(const drop_case& c, std::ostream* os)
{
    *os << c.name;
}

class drop_in_batch : public resync, public ::testing::WithParamInterface<drop_case> {};

TEST_P(drop_in_batch, device_log)
{
    const drop_case& c = GetParam();
    emulator_state.mouse_mode = c.mouse_mode;
    for (const auto& batch : c.batches)
        send_batch(batch);
    send_batch(quit_chord);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_loop(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::vector<record> want = c.want;
    want.insert(want.end(), quit_reports.begin(), quit_reports.end());
    EXPECT_EQ(sent(), want);
}

INSTANTIATE_TEST_SUITE_P(loop, drop_in_batch, ::testing::ValuesIn(drop_table),
                         case_name<drop_case>);

TEST_F(resync, arrow_released_in_the_gap_ticks_no_more)
{
    emulator_settings.repeat_interval_us = 10000;
    emulator_state.mouse_mode = 1;
    start_loop();
    send_batch({key(KEY_RIGHT, 1), syn()});
    // The press and at least two ticks: the arrow drives the repeat.
    const std::vector<record> moving = receive(9);
    ASSERT_EQ(moving.size(), 9u);
    EXPECT_EQ(moving.back(), syn());
    send_batch({dropped, key(KEY_RIGHT, 0), syn()});
    // Ticks on their way before the drop may still come; the release's
    // motion report, all zeros, ends them.
    const std::vector<record> after = receive_until(rel(REL_X, 0));
    ASSERT_GE(after.size(), 2u);
    ASSERT_EQ(after.back(), rel(REL_X, 0)) << "the ticks go on after the release";
    EXPECT_EQ(after[after.size() - 2], rel(REL_Y, 0));
    EXPECT_EQ(receive(1), std::vector<record>{syn()});
    // Twenty quiet intervals: no tick.
    EXPECT_TRUE(quiet_for(200)) << "a tick after the release";
    send_batch(quit_chord);
    EXPECT_EQ(join_loop(), 0);
    EXPECT_EQ(sent(), quit_reports);
}

// The choice by the keyboard's key state, as the loop makes it on an evdev
// node: a key the keyboard still has down keeps its state, a key it has up is
// released, and a spared key (named later in the batch) is left to its record.
struct state_case {
    const char* name;
    std::vector<uint16_t> handled_down;
    std::vector<uint16_t> keyboard_down;
    std::vector<uint16_t> spared;
    std::vector<record> want;
};

// Kept as written: one case a row, as the formatter would break them apart.
// clang-format off
const state_case state_table[] = {
    {"held through the gap: kept", {KEY_A}, {KEY_A}, {}, {}},
    {"released in the gap: released", {KEY_A, KEY_B}, {KEY_B}, {}, {key(KEY_A, 0), syn()}},
    {"pressed in the gap: not replayed", {}, {KEY_A, KEY_OPTION}, {}, {}},
    {"named later in the batch: left to its record", {KEY_A, KEY_B}, {}, {KEY_A},
     {key(KEY_B, 0), syn()}},
    // Words of 32 bits on the 32-bit target, 64 here.
    {"codes either side of a word's end and the last code",
     {KEY_OPTION, KEY_MAX, 31, 32, 63, 64}, {32, 64}, {},
     {key(31, 0), syn(), key(63, 0), syn(), key(KEY_OPTION, 0), syn(), key(KEY_MAX, 0), syn()}},
};
// clang-format on

void PrintTo(const state_case& c, std::ostream* os)
{
    *os << c.name;
}

class release_by_state : public device_fixture, public ::testing::WithParamInterface<state_case> {};

TEST_P(release_by_state, device_log)
{
    const state_case& c = GetParam();
    for (const uint16_t code : c.handled_down)
        forward_key(to_event(key(code, 1)));
    (void)sent();
    key_set keyboard{};
    for (const uint16_t code : c.keyboard_down)
        key_set_add(keyboard, code);
    key_set spared{};
    for (const uint16_t code : c.spared)
        key_set_add(spared, code);
    release_keys_up(&keyboard, &spared);
    EXPECT_EQ(sent(), c.want);
    // Released once: the notes follow the releases.
    release_keys_up(&keyboard, &spared);
    EXPECT_EQ(sent(), std::vector<record>{});
}

INSTANTIATE_TEST_SUITE_P(loop, release_by_state, ::testing::ValuesIn(state_table),
                         case_name<state_case>);

TEST_F(resync, codes_beyond_the_key_range_are_handed_on_but_never_released)
{
    forward_key(to_event(key(KEY_MAX + 1, 1)));
    forward_key(to_event(key(0xffff, 1)));
    EXPECT_EQ(sent(), (std::vector<record>{key(KEY_MAX + 1, 1), syn(), key(0xffff, 1), syn()}));
    release_keys_up(nullptr, nullptr);
    EXPECT_EQ(sent(), std::vector<record>{});
}

TEST_F(resync, a_socket_has_no_key_state)
{
    key_set keyboard{};
    key_set_add(keyboard, KEY_A);
    EXPECT_FALSE(read_key_state(read_kernel_key_state, keyboard_fd, keyboard));
    EXPECT_TRUE(key_set_has(keyboard, KEY_A)) << "the set was changed by a failed read";
}

} // namespace
