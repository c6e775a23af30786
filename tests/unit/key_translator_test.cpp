#include "common/gtest_records.hpp"
#include "translate/key_translator.hpp"

#include <gtest/gtest.h>

namespace {

struct key_case {
    const char* name;
    int32_t mouse_mode; // before the first key
    std::vector<record> in;
    std::vector<record> want;
};

class feeding_fixture : public device_fixture {
protected:
    void feed(const std::vector<record>& in)
    {
        for (const record& r : in)
            handle_key(to_event(r));
    }
};

class translator : public feeding_fixture, public ::testing::WithParamInterface<key_case> {};

const key_case mouse_mode_table[] = {
    {"stop key is the left button",
     1,
     {key(KEY_STOPCD, 1), key(KEY_STOPCD, 2), key(KEY_STOPCD, 0)},
     key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 2) + key_report(BTN_LEFT, 0)},
    {"end is the right button", 1, {key(KEY_END, 1)}, key_report(BTN_RIGHT, 1)},
    {"play is the middle button", 1, {key(KEY_PLAYCD, 0)}, key_report(BTN_MIDDLE, 0)},
    {"page up is F1", 1, {key(KEY_PAGEUP, 1)}, key_report(KEY_F1, 1)},
    {"page down is F5", 1, {key(KEY_PAGEDOWN, 2)}, key_report(KEY_F5, 2)},
    {"home stays home", 1, {key(KEY_HOME, 1)}, key_report(KEY_HOME, 1)},
    {"left ctrl stays itself", 1, {key(KEY_LEFTCTRL, 1)}, key_report(KEY_LEFTCTRL, 1)},
    {"right ctrl stays itself", 1, {key(KEY_RIGHTCTRL, 1)}, key_report(KEY_RIGHTCTRL, 1)},
    {"an arrow is motion, not a key", 1, {key(KEY_RIGHT, 1)}, motion(0, 3)},
    {"code zero passes", 1, {key(0, 1)}, key_report(0, 1)},
    {"a code beyond the device's keys passes", 1, {key(0x2ff, 1)}, key_report(0x2ff, 1)},
    {"off: stop key stays itself", 0, {key(KEY_STOPCD, 1)}, key_report(KEY_STOPCD, 1)},
    {"off: end stays itself", 0, {key(KEY_END, 1)}, key_report(KEY_END, 1)},
    {"off: play stays itself", 0, {key(KEY_PLAYCD, 1)}, key_report(KEY_PLAYCD, 1)},
    {"off: page up stays itself", 0, {key(KEY_PAGEUP, 1)}, key_report(KEY_PAGEUP, 1)},
    {"off: page down stays itself", 0, {key(KEY_PAGEDOWN, 1)}, key_report(KEY_PAGEDOWN, 1)},
    {"off: arrows stay keys",
     0,
     {key(KEY_UP, 1), key(KEY_DOWN, 2), key(KEY_LEFT, 0), key(KEY_RIGHT, 1)},
     key_report(KEY_UP, 1) + key_report(KEY_DOWN, 2) + key_report(KEY_LEFT, 0) +
         key_report(KEY_RIGHT, 1)},
    {"off: letters keep odd values", 0, {key(KEY_A, 7)}, key_report(KEY_A, 7)},
    // A press and its release are each translated under the mode they meet.
    {"button press, mode off, release stays end",
     1,
     {key(KEY_END, 1), key(KEY_OPTION, 1), key(KEY_END, 0)},
     key_report(BTN_RIGHT, 1) + key_report(KEY_OPTION, 1) + key_report(KEY_END, 0)},
    // The key that switches the mode goes out under the mode it has set.
    {"toggle on is sent unchanged",
     0,
     {key(KEY_OPTION, 1), key(KEY_STOPCD, 1)},
     key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 1)},
    {"toggle off is sent unchanged",
     1,
     {key(KEY_OPTION, 1), key(KEY_STOPCD, 1)},
     key_report(KEY_OPTION, 1) + key_report(KEY_STOPCD, 1)},
    {"toggle release and repeat change nothing",
     0,
     {key(KEY_OPTION, 1), key(KEY_OPTION, 2), key(KEY_OPTION, 0), key(KEY_STOPCD, 1)},
     key_report(KEY_OPTION, 1) + key_report(KEY_OPTION, 2) + key_report(KEY_OPTION, 0) +
         key_report(BTN_LEFT, 1)},
};

TEST_P(translator, sends_what_the_key_becomes)
{
    emulator_state.mouse_mode = GetParam().mouse_mode;
    feed(GetParam().in);
    EXPECT_EQ(sent(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(key_table, translator, ::testing::ValuesIn(mouse_mode_table),
                         case_name<key_case>);

// Mode and quit, for each way of reaching a KEY_OPTION record.
struct chord_case {
    const char* name;
    int32_t mouse_mode;
    std::vector<record> before; // keys that come before the toggle press
    record toggle;
    int32_t mouse_mode_after;
    int32_t quit_after;
};

const chord_case chord_table[] = {
    {"press switches mode on", 0, {}, key(KEY_OPTION, 1), 1, 0},
    {"press switches mode off", 1, {}, key(KEY_OPTION, 1), 0, 0},
    {"chord quits from normal mode", 0, {key(KEY_LEFTCTRL, 1)}, key(KEY_OPTION, 1), 0, 1},
    {"chord quits from mouse mode", 1, {key(KEY_LEFTCTRL, 1)}, key(KEY_OPTION, 1), 0, 1},
    {"ctrl autorepeat clears the ctrl bit",
     0,
     {key(KEY_LEFTCTRL, 1), key(KEY_LEFTCTRL, 2)},
     key(KEY_OPTION, 1),
     1,
     0},
    {"ctrl released before the toggle",
     1,
     {key(KEY_LEFTCTRL, 1), key(KEY_LEFTCTRL, 0)},
     key(KEY_OPTION, 1),
     0,
     0},
    {"right ctrl is a plain key", 0, {key(KEY_RIGHTCTRL, 1)}, key(KEY_OPTION, 1), 1, 0},
    {"toggle release with ctrl down", 1, {key(KEY_LEFTCTRL, 1)}, key(KEY_OPTION, 0), 1, 0},
    {"toggle autorepeat with ctrl down", 0, {key(KEY_LEFTCTRL, 1)}, key(KEY_OPTION, 2), 0, 0},
    {"ctrl held across a mode switch still quits",
     0,
     {key(KEY_LEFTCTRL, 1), key(KEY_A, 1), key(KEY_A, 0)},
     key(KEY_OPTION, 1),
     0,
     1},
};

class chord : public feeding_fixture, public ::testing::WithParamInterface<chord_case> {};

TEST_P(chord, sets_mode_and_quit)
{
    const chord_case& c = GetParam();
    emulator_state.mouse_mode = c.mouse_mode;
    feed(c.before);
    sent();
    handle_key(to_event(c.toggle));
    EXPECT_EQ(emulator_state.mouse_mode, c.mouse_mode_after);
    EXPECT_EQ(emulator_state.quit_requested, c.quit_after);
    // The toggle key itself always goes out unchanged.
    EXPECT_EQ(sent(), key_report(KEY_OPTION, c.toggle.value));
}

INSTANTIATE_TEST_SUITE_P(mode_and_quit, chord, ::testing::ValuesIn(chord_table),
                         case_name<chord_case>);

using translator_state = device_fixture;

TEST_F(translator_state, quit_is_never_cleared_and_later_toggles_still_switch)
{
    for (const record& r :
         {key(KEY_LEFTCTRL, 1), key(KEY_OPTION, 1), key(KEY_LEFTCTRL, 0), key(KEY_OPTION, 1)})
        handle_key(to_event(r));
    EXPECT_EQ(emulator_state.quit_requested, 1);
    EXPECT_EQ(emulator_state.mouse_mode, 1);
}

TEST_F(translator_state, a_mode_change_keeps_ctrl_and_motion_state)
{
    emulator_state.mouse_mode = 1;
    handle_key(to_event(key(KEY_LEFTCTRL, 1)));
    handle_key(to_event(key(KEY_UP, 1)));
    handle_key(to_event(key(KEY_OPTION, 1))); // quit chord: mode off
    handle_key(to_event(key(KEY_UP, 0)));     // released outside mouse mode
    EXPECT_EQ(sent(), key_report(KEY_LEFTCTRL, 1) + motion(-3, 0) + key_report(KEY_OPTION, 1) +
                          key_report(KEY_UP, 0));
    EXPECT_EQ(emulator_state.modifiers, 2);
    EXPECT_EQ(emulator_state.held_directions, 1);
    EXPECT_EQ(emulator_state.step_y, -3);
    EXPECT_EQ(emulator_state.accel_counter, 1u);
}

TEST_F(translator_state, a_failed_send_changes_nothing_else)
{
    close(device_end);
    device_end = -1;
    testing::internal::CaptureStderr();
    handle_key(to_event(key(KEY_OPTION, 1)));
    handle_key(to_event(key(KEY_RIGHT, 1)));
    // Two records for the toggle, three for the motion report: each failed
    // send is reported and the next one is still tried.
    std::string five_failures;
    for (int i = 0; i < 5; ++i)
        five_failures += "Error sending Event";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), five_failures);
    EXPECT_EQ(emulator_state.mouse_mode, 1);
    EXPECT_EQ(emulator_state.held_directions, 8);
    EXPECT_EQ(emulator_state.step_x, 3);
}

} // namespace
