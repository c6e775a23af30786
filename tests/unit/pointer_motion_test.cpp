#include "common/gtest_records.hpp"
#include "translate/key_translator.hpp"
#include "translate/pointer_motion.hpp"

#include <gtest/gtest.h>

namespace {

// A step of a motion script: a key record handled in mouse mode, or a tick
// of the repeat timer.
constexpr uint16_t tick_marker = 0xffff;
record tick()
{
    return {tick_marker, 0, 0};
}
std::vector<record> ticks(int n)
{
    return std::vector<record>(static_cast<size_t>(n), tick());
}
std::vector<record> operator+(std::vector<record> a, record b)
{
    a.push_back(b);
    return a;
}

struct motion_case {
    const char* name;
    std::vector<record> script;
    std::vector<record> want;
    int32_t held_after;
    uint32_t counter_after;
};

const motion_case motion_table[] = {
    {"right press from rest", {key(KEY_RIGHT, 1)}, motion(0, 3), 8, 1},
    {"each arrow's direction",
     {key(KEY_UP, 1), key(KEY_UP, 0), key(KEY_DOWN, 1), key(KEY_DOWN, 0), key(KEY_LEFT, 1),
      key(KEY_LEFT, 0)},
     motion(-3, 0) + motion(0, 0) + motion(3, 0) + motion(0, 0) + motion(0, -3) + motion(0, 0),
     0,
     0},
    {"release of the only arrow returns to rest and stops the ticks",
     std::vector<record>{key(KEY_RIGHT, 1), tick(), key(KEY_RIGHT, 0)} + ticks(3),
     motion(0, 3) + motion(0, 3) + motion(0, 0), 0, 0},
    {"nothing held: ticks write nothing", ticks(5), {}, 0, 0},
    {"key repeat moves but stops driving the ticks",
     std::vector<record>{key(KEY_DOWN, 1), key(KEY_DOWN, 2)} + ticks(2) + key(KEY_DOWN, 2),
     motion(3, 0) + motion(3, 0) + motion(3, 0), 0, 3},
    {"a value other than 0, 1 or 2 acts as a repeat",
     {key(KEY_LEFT, 1), key(KEY_LEFT, 5), tick()},
     motion(0, -3) + motion(0, -3),
     0,
     2},
    {"left held then right pressed: ticks go right",
     {key(KEY_LEFT, 1), key(KEY_RIGHT, 1), tick()},
     motion(0, -3) + motion(0, 3) + motion(0, 3),
     12,
     3},
    {"right held then left pressed: ticks go right",
     {key(KEY_RIGHT, 1), key(KEY_LEFT, 1), tick()},
     motion(0, 3) + motion(0, -3) + motion(0, 3),
     12,
     3},
    {"up and down held: ticks go down",
     {key(KEY_DOWN, 1), key(KEY_UP, 1), tick()},
     motion(3, 0) + motion(-3, 0) + motion(3, 0),
     3,
     3},
    {"releasing right with left held zeroes x until the next tick",
     {key(KEY_LEFT, 1), key(KEY_RIGHT, 1), key(KEY_RIGHT, 0), tick()},
     motion(0, -3) + motion(0, 3) + motion(0, 0) + motion(0, -3),
     4,
     4},
    {"up and right held: diagonal, release of up keeps counting",
     {key(KEY_UP, 1), key(KEY_RIGHT, 1), tick(), key(KEY_UP, 0), tick()},
     motion(-3, 0) + motion(-3, 3) + motion(-3, 3) + motion(0, 3) + motion(0, 3),
     8,
     5},
    {"an axis with no bit keeps its step in a tick",
     {key(KEY_UP, 1), key(KEY_UP, 2), key(KEY_RIGHT, 1), tick(), tick(), key(KEY_UP, 0), tick()},
     motion(-3, 0) + motion(-3, 0) + motion(-3, 3) + motion(-3, 3) + motion(-3, 3) + motion(0, 3) +
         motion(0, 3),
     8,
     7},
    // One arrow held from rest: steps 1 to 7 move 3, step 8 is the first
    // to move 6, step 16 the first to move 9.
    {"acceleration thresholds", std::vector<record>{key(KEY_RIGHT, 1)} + ticks(16),
     repeated(motion(0, 3), 7) + repeated(motion(0, 6), 8) + repeated(motion(0, 9), 2), 8, 17},
    {"up accelerates upward", std::vector<record>{key(KEY_UP, 1)} + ticks(8),
     repeated(motion(-3, 0), 7) + repeated(motion(-6, 0), 2), 1, 9},
};

class motion_script : public device_fixture, public ::testing::WithParamInterface<motion_case> {};

TEST_P(motion_script, moves_as_the_arrows_say)
{
    const motion_case& c = GetParam();
    emulator_state.mouse_mode = 1;
    for (const record& step : c.script) {
        if (step.type == tick_marker)
            repeat_tick();
        else
            handle_key(to_event(step));
        // The multiplier always follows the counter.
        ASSERT_EQ(emulator_state.accel_multiplier,
                  static_cast<int32_t>(emulator_state.accel_counter / 8 + 1));
    }
    EXPECT_EQ(sent(), c.want);
    EXPECT_EQ(emulator_state.held_directions, c.held_after);
    EXPECT_EQ(emulator_state.accel_counter, c.counter_after);
}

INSTANTIATE_TEST_SUITE_P(scripts, motion_script, ::testing::ValuesIn(motion_table),
                         case_name<motion_case>);

using motion_state = device_fixture;

TEST_F(motion_state, arrow_held_across_mouse_mode_off_keeps_moving_when_back_on)
{
    emulator_state.mouse_mode = 1;
    handle_key(to_event(key(KEY_LEFT, 1)));
    handle_key(to_event(key(KEY_OPTION, 1))); // off
    handle_key(to_event(key(KEY_LEFT, 0)));   // released outside mouse mode
    handle_key(to_event(key(KEY_OPTION, 1))); // on again
    repeat_tick();
    EXPECT_EQ(sent(), motion(0, -3) + key_report(KEY_OPTION, 1) + key_report(KEY_LEFT, 0) +
                          key_report(KEY_OPTION, 1) + motion(0, -3));
    EXPECT_EQ(emulator_state.held_directions, 4);
}

TEST_F(motion_state, counter_wraps_to_rest_multiplier)
{
    emulator_state.held_directions = 8;
    emulator_state.accel_counter = UINT32_MAX - 1;
    update_acceleration(3, 0);
    EXPECT_EQ(emulator_state.accel_counter, UINT32_MAX);
    // The largest multiplier still gives a product inside 32 bits.
    EXPECT_EQ(emulator_state.accel_multiplier, 536870912);
    repeat_tick();
    EXPECT_EQ(emulator_state.accel_counter, 0u);
    EXPECT_EQ(emulator_state.accel_multiplier, 1);
    EXPECT_EQ(sent(), motion(0, 3));
}

TEST_F(motion_state, largest_multiplier_motion_is_exact)
{
    emulator_state.held_directions = 1 | 4;
    emulator_state.accel_counter = UINT32_MAX - 1;
    repeat_tick();
    EXPECT_EQ(sent(), motion(-3 * 536870912, -3 * 536870912));
}

TEST_F(motion_state, update_acceleration_counts_steps_without_bits)
{
    struct {
        int32_t held, x, y;
        uint32_t before, after;
    } const cases[] = {
        {0, 0, 0, 5, 0},
        {0, 3, 0, 5, 6},
        {0, 0, -3, 7, 8},
        {2, 0, 0, 15, 16},
    };
    for (const auto& c : cases) {
        emulator_state.held_directions = c.held;
        emulator_state.accel_counter = c.before;
        update_acceleration(c.x, c.y);
        EXPECT_EQ(emulator_state.accel_counter, c.after);
        EXPECT_EQ(emulator_state.accel_multiplier, static_cast<int32_t>(c.after / 8 + 1));
    }
}

TEST_F(motion_state, idle_tick_neither_counts_nor_resets)
{
    emulator_state.accel_counter = 12;
    emulator_state.accel_multiplier = 2;
    emulator_state.step_x = 3;
    repeat_tick();
    EXPECT_EQ(emulator_state.accel_counter, 12u);
    EXPECT_EQ(emulator_state.accel_multiplier, 2);
    EXPECT_EQ(sent(), std::vector<record>{});
}

} // namespace
