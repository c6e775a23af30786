#include "support/bindings.hpp"
#include "support/device_fixture.hpp"
#include "support/printers.hpp"
#include "translate/key_translator.hpp"
#include "translate/pointer_motion.hpp"

#include <gtest/gtest.h>

namespace {

using ::PrintTo;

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
};

std::vector<record> kernel_repeats(uint16_t code, int n)
{
    return std::vector<record>(static_cast<size_t>(n), key(code, 2));
}

// Each row starts from rest in mouse mode. What is held, and how far the
// count has gone, shows in the records that follow: a tick moves what is
// held, and the step size is the count's.
const motion_case motion_table[] = {
    {"right press from rest moves 3 and holds right",
     {key(KEY_RIGHT, 1), tick()},
     motion(0, 3) + motion(0, 3)},
    {"each arrow's direction, and nothing held after",
     std::vector<record>{key(KEY_UP, 1), key(KEY_UP, 0), key(KEY_DOWN, 1), key(KEY_DOWN, 0),
                         key(KEY_LEFT, 1), key(KEY_LEFT, 0)} +
         ticks(2),
     motion(-3, 0) + motion(0, 0) + motion(3, 0) + motion(0, 0) + motion(0, -3) + motion(0, 0)},
    {"release of the only arrow returns to rest and stops the ticks",
     std::vector<record>{key(KEY_RIGHT, 1), tick(), key(KEY_RIGHT, 0)} + ticks(3),
     motion(0, 3) + motion(0, 3) + motion(0, 0)},
    {"release starts the count again",
     std::vector<record>{key(KEY_RIGHT, 1)} + ticks(8) +
         std::vector<record>{key(KEY_RIGHT, 0), key(KEY_RIGHT, 1)},
     repeated(motion(0, 3), 7) + repeated(motion(0, 6), 2) + motion(0, 0) + motion(0, 3)},
    {"nothing held: ticks write nothing", ticks(5), {}},
    {"key repeat moves but stops driving the ticks",
     std::vector<record>{key(KEY_DOWN, 1), key(KEY_DOWN, 2)} + ticks(2) + key(KEY_DOWN, 2),
     repeated(motion(3, 0), 3)},
    {"a value other than 0, 1 or 2 acts as a repeat",
     {key(KEY_LEFT, 1), key(KEY_LEFT, 5), tick()},
     motion(0, -3) + motion(0, -3)},
    // The keyboard's own autorepeat: each repeat is one motion update, and
    // the step grows on the same updates as with the daemon's ticks.
    {"kernel repeats grow the step at the 8th and 16th update",
     std::vector<record>{key(KEY_RIGHT, 1)} + kernel_repeats(KEY_RIGHT, 16),
     repeated(motion(0, 3), 7) + repeated(motion(0, 6), 8) + repeated(motion(0, 9), 2)},
    {"idle ticks between repeats neither count nor reset",
     std::vector<record>{key(KEY_RIGHT, 1)} + kernel_repeats(KEY_RIGHT, 2) + ticks(5) +
         kernel_repeats(KEY_RIGHT, 5),
     repeated(motion(0, 3), 7) + motion(0, 6)},
    {"left held then right pressed: ticks go right",
     {key(KEY_LEFT, 1), key(KEY_RIGHT, 1), tick()},
     motion(0, -3) + motion(0, 3) + motion(0, 3)},
    {"right held then left pressed: ticks go right",
     {key(KEY_RIGHT, 1), key(KEY_LEFT, 1), tick()},
     motion(0, 3) + motion(0, -3) + motion(0, 3)},
    {"up and down held: ticks go down",
     {key(KEY_DOWN, 1), key(KEY_UP, 1), tick()},
     motion(3, 0) + motion(-3, 0) + motion(3, 0)},
    {"releasing right with left held zeroes x until the next tick",
     {key(KEY_LEFT, 1), key(KEY_RIGHT, 1), key(KEY_RIGHT, 0), tick()},
     motion(0, -3) + motion(0, 3) + motion(0, 0) + motion(0, -3)},
    // Down held with no step after up's release: still moving, so the
    // count goes on and the 8th update is the first to move 6.
    {"a held arrow with no step still counts",
     std::vector<record>{key(KEY_DOWN, 1), key(KEY_UP, 1), key(KEY_UP, 0)} + ticks(6),
     motion(3, 0) + motion(-3, 0) + motion(0, 0) + repeated(motion(3, 0), 4) +
         repeated(motion(6, 0), 2)},
    {"up and right held: diagonal, release of up keeps counting",
     {key(KEY_UP, 1), key(KEY_RIGHT, 1), tick(), key(KEY_UP, 0), tick()},
     motion(-3, 0) + motion(-3, 3) + motion(-3, 3) + motion(0, 3) + motion(0, 3)},
    {"an axis with no bit keeps its step in a tick",
     {key(KEY_UP, 1), key(KEY_UP, 2), key(KEY_RIGHT, 1), tick(), tick(), key(KEY_UP, 0), tick()},
     motion(-3, 0) + motion(-3, 0) + motion(-3, 3) + motion(-3, 3) + motion(-3, 3) + motion(0, 3) +
         motion(0, 3)},
    // One arrow held from rest: steps 1 to 7 move 3, step 8 is the first
    // to move 6, step 16 the first to move 9.
    {"acceleration thresholds", std::vector<record>{key(KEY_RIGHT, 1)} + ticks(16),
     repeated(motion(0, 3), 7) + repeated(motion(0, 6), 8) + repeated(motion(0, 9), 2)},
    {"up accelerates upward", std::vector<record>{key(KEY_UP, 1)} + ticks(8),
     repeated(motion(-3, 0), 7) + repeated(motion(-6, 0), 2)},
    // An arrow's records are motion from its press in mouse mode to its
    // release, whatever the mode between; ticks run only in mouse mode.
    {"arrow released while mouse mode is off: back on, ticks write nothing",
     std::vector<record>{key(KEY_LEFT, 1), key(KEY_OPTION, 1), key(KEY_LEFT, 0),
                         key(KEY_OPTION, 1)} +
         ticks(2),
     motion(0, -3) + key_report(KEY_OPTION, 1) + motion(0, 0) + key_report(KEY_OPTION, 1)},
    {"arrow held across mouse mode off and on moves on",
     {key(KEY_LEFT, 1), key(KEY_OPTION, 1), key(KEY_OPTION, 1), tick(), key(KEY_LEFT, 0), tick()},
     motion(0, -3) + key_report(KEY_OPTION, 1) + key_report(KEY_OPTION, 1) + motion(0, -3) +
         motion(0, 0)},
    {"arrow autorepeat with mouse mode off still moves",
     {key(KEY_RIGHT, 1), key(KEY_OPTION, 1), key(KEY_RIGHT, 2), key(KEY_RIGHT, 0)},
     motion(0, 3) + key_report(KEY_OPTION, 1) + motion(0, 3) + motion(0, 0)},
    {"arrow pressed with mouse mode off stays a key after the switch on",
     {key(KEY_OPTION, 1), key(KEY_DOWN, 1), key(KEY_OPTION, 1), tick(), key(KEY_DOWN, 0), tick()},
     key_report(KEY_OPTION, 1) + key_report(KEY_DOWN, 1) + key_report(KEY_OPTION, 1) +
         key_report(KEY_DOWN, 0)},
};

class motion_script : public device_fixture, public ::testing::WithParamInterface<motion_case> {
protected:
    // The row's script in mouse mode: each record to handle_key, each tick
    // marker a repeat_tick.
    void play()
    {
        emulator_state.mouse_mode = 1;
        for (const record& step : GetParam().script) {
            if (step.type == tick_marker)
                repeat_tick();
            else
                handle_key(to_event(step));
        }
    }
};

TEST_P(motion_script, moves_as_the_arrows_say)
{
    play();
    EXPECT_EQ(sent(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(scripts, motion_script, ::testing::ValuesIn(motion_table),
                         case_name<motion_case>);

// One wheel notch as its own report: up and right are positive.
std::vector<record> wheel(int32_t sign)
{
    return {rel(REL_WHEEL, sign), rel(REL_WHEEL_HI_RES, 120 * sign), syn()};
}
std::vector<record> hwheel(int32_t sign)
{
    return {rel(REL_HWHEEL, sign), rel(REL_HWHEEL_HI_RES, 120 * sign), syn()};
}

// Scripts with keys bound to directions and to the wheel: W, S, A and D
// scroll; K is up and J down; the arrows keep their motion.
const std::vector<key_binding> wheel_and_motion_keys = {
    {KEY_W, binding_scroll_up},    {KEY_S, binding_scroll_down}, {KEY_A, binding_scroll_left},
    {KEY_D, binding_scroll_right}, {KEY_E, binding_scroll_up},   {KEY_K, binding_up},
    {KEY_J, binding_down},
};

const motion_case bound_motion_table[] = {
    {"a letter on a direction moves as the arrow",
     std::vector<record>{key(KEY_K, 1)} + ticks(8) + key(KEY_K, 0),
     repeated(motion(-3, 0), 7) + repeated(motion(-6, 0), 2) + motion(0, 0)},
    {"a letter on up with the right arrow: diagonal",
     {key(KEY_K, 1), key(KEY_RIGHT, 1), tick(), key(KEY_K, 0), tick()},
     motion(-3, 0) + motion(-3, 3) + motion(-3, 3) + motion(0, 3) + motion(0, 3)},
    {"a letter's autorepeat moves but stops driving the ticks",
     {key(KEY_J, 1), key(KEY_J, 2), tick(), key(KEY_J, 0)},
     motion(3, 0) + motion(3, 0) + motion(0, 0)},
    {"a letter on down and the up arrow: down wins",
     {key(KEY_J, 1), key(KEY_UP, 1), tick()},
     motion(3, 0) + motion(-3, 0) + motion(3, 0)},
    // Two keys on one direction are one arrow held while either is down:
    // the release of the first changes nothing, the last one's stops.
    {"two keys on up: one arrow held while either is down",
     {key(KEY_UP, 1), key(KEY_K, 1), tick(), key(KEY_UP, 0), tick(), key(KEY_K, 0), tick()},
     motion(-3, 0) + motion(-3, 0) + motion(-3, 0) + motion(-3, 0) + motion(0, 0)},
    {"two keys on up, released in the order pressed",
     {key(KEY_K, 1), key(KEY_UP, 1), key(KEY_K, 0), key(KEY_UP, 0), tick()},
     motion(-3, 0) + motion(-3, 0) + motion(0, 0)},
    {"scroll: a notch on the press, one per tick while held, none after the release",
     {key(KEY_W, 1), tick(), tick(), key(KEY_W, 0), tick()},
     wheel(1) + wheel(1) + wheel(1)},
    {"scroll: each direction's axis and sign",
     {key(KEY_S, 1), key(KEY_S, 0), key(KEY_A, 1), key(KEY_A, 0), key(KEY_D, 1), key(KEY_D, 0)},
     wheel(-1) + hwheel(-1) + hwheel(1)},
    {"scroll: a kernel autorepeat is a notch and stops the ticks",
     {key(KEY_W, 1), key(KEY_W, 2), tick(), key(KEY_W, 2), key(KEY_W, 0), tick()},
     wheel(1) + wheel(1) + wheel(1)},
    {"scroll has no acceleration", std::vector<record>{key(KEY_S, 1)} + ticks(17),
     repeated(wheel(-1), 18)},
    {"scroll: both axes held tick as one report",
     {key(KEY_W, 1), key(KEY_D, 1), tick()},
     wheel(1) + hwheel(1) +
         std::vector<record>{rel(REL_WHEEL, 1), rel(REL_WHEEL_HI_RES, 120), rel(REL_HWHEEL, 1),
                             rel(REL_HWHEEL_HI_RES, 120), syn()}},
    {"scroll: opposite directions held, down wins",
     {key(KEY_W, 1), key(KEY_S, 1), tick()},
     wheel(1) + wheel(-1) + wheel(-1)},
    {"scroll: opposite sideways directions held, right wins, whichever came last",
     {key(KEY_D, 1), key(KEY_A, 1), tick()},
     hwheel(1) + hwheel(-1) + hwheel(1)},
    {"scroll: two keys on up scroll while either is down",
     {key(KEY_W, 1), key(KEY_E, 1), key(KEY_W, 0), tick(), key(KEY_E, 0), tick()},
     wheel(1) + wheel(1) + wheel(1)},
    // The motion report stays the three records it is; the notch follows
    // it as a report of its own.
    {"scroll and motion at once: the motion report, then the notch",
     {key(KEY_W, 1), key(KEY_RIGHT, 1), tick(), key(KEY_W, 0), tick()},
     wheel(1) + motion(0, 3) + motion(0, 3) + wheel(1) + motion(0, 3)},
    {"the wheel neither counts nor resets the motion",
     std::vector<record>{key(KEY_RIGHT, 1)} + ticks(5) +
         std::vector<record>{key(KEY_W, 1), key(KEY_W, 0)} + ticks(2),
     repeated(motion(0, 3), 6) + wheel(1) + motion(0, 3) + motion(0, 6)},
    {"scroll pressed in mouse mode keeps its notches after the switch off",
     {key(KEY_W, 1), key(KEY_OPTION, 1), key(KEY_W, 2), key(KEY_W, 0), key(KEY_OPTION, 1), tick()},
     wheel(1) + key_report(KEY_OPTION, 1) + wheel(1) + key_report(KEY_OPTION, 1)},
    {"a scroll key pressed with mouse mode off stays a key",
     {key(KEY_OPTION, 1), key(KEY_W, 1), key(KEY_OPTION, 1), tick(), key(KEY_W, 0)},
     key_report(KEY_OPTION, 1) + key_report(KEY_W, 1) + key_report(KEY_OPTION, 1) +
         key_report(KEY_W, 0)},
};

class bound_motion_script : public motion_script {};

TEST_P(bound_motion_script, moves_and_scrolls_as_the_bindings_say)
{
    bind_keys(wheel_and_motion_keys);
    play();
    EXPECT_EQ(sent(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(bound, bound_motion_script, ::testing::ValuesIn(bound_motion_table),
                         case_name<motion_case>);

// Scripts with the keypad's recipe (tests/support/bindings.hpp): 7, 9, 1
// and 3 the diagonals, 8 up, 6 right, . slow; the arrows keep their motion.
const motion_case keypad_motion_table[] = {
    {"a diagonal's press moves both axes in one report, and holds both",
     {key(KEY_KP7, 1), tick(), key(KEY_KP7, 0), tick()},
     motion(-3, -3) + motion(-3, -3) + motion(0, 0)},
    {"each diagonal's directions",
     {key(KEY_KP9, 1), key(KEY_KP9, 0), key(KEY_KP1, 1), key(KEY_KP1, 0), key(KEY_KP3, 1),
      key(KEY_KP3, 0)},
     motion(-3, 3) + motion(0, 0) + motion(3, -3) + motion(0, 0) + motion(3, 3) + motion(0, 0)},
    {"a diagonal grows as two arrows held together do",
     std::vector<record>{key(KEY_KP3, 1)} + ticks(8) + key(KEY_KP3, 0),
     repeated(motion(3, 3), 7) + repeated(motion(6, 6), 2) + motion(0, 0)},
    {"a diagonal's autorepeat moves but stops driving the ticks",
     {key(KEY_KP9, 1), key(KEY_KP9, 2), tick(), key(KEY_KP9, 0)},
     motion(-3, 3) + motion(-3, 3) + motion(0, 0)},
    // Per direction, two keys on it act as one arrow held while either is
    // down.
    {"an arrow of one axis beside a diagonal: the diagonal's release leaves it moving",
     {key(KEY_KP9, 1), key(KEY_UP, 1), key(KEY_KP9, 0), tick(), key(KEY_UP, 0), tick()},
     motion(-3, 3) + motion(-3, 3) + motion(-3, 0) + motion(-3, 0) + motion(0, 0)},
    {"the arrow released first: the diagonal still holds both",
     {key(KEY_UP, 1), key(KEY_KP9, 1), key(KEY_UP, 0), tick(), key(KEY_KP9, 0), tick()},
     motion(-3, 0) + motion(-3, 3) + motion(-3, 3) + motion(0, 0)},
    {"an arrow of one axis and a diagonal of the other way: down wins",
     {key(KEY_KP9, 1), key(KEY_DOWN, 1), tick(), key(KEY_DOWN, 0), tick()},
     motion(-3, 3) + motion(3, 3) + motion(3, 3) + motion(0, 3) + motion(-3, 3)},
    // As two arrows: releasing left zeroes x until the next tick, though
    // the other diagonal holds right.
    {"two diagonals sharing up",
     {key(KEY_KP7, 1), key(KEY_KP9, 1), key(KEY_KP7, 0), tick(), key(KEY_KP9, 0)},
     motion(-3, -3) + motion(-3, 3) + motion(-3, 0) + motion(-3, 3) + motion(0, 0)},

    // Slow: 1 unit a step on each moving axis, and no growth while down.
    {"slow from the start: every step is 1 unit, none grows",
     std::vector<record>{key(KEY_KPDOT, 1), key(KEY_RIGHT, 1)} + ticks(10) +
         std::vector<record>{key(KEY_RIGHT, 0), key(KEY_KPDOT, 0)},
     repeated(motion(0, 1), 11) + motion(0, 0)},
    {"slow in the middle of a growing hold, then the curve goes on",
     std::vector<record>{key(KEY_RIGHT, 1)} + ticks(8) + key(KEY_KPDOT, 1) + ticks(3) +
         key(KEY_KPDOT, 0) + ticks(7),
     repeated(motion(0, 3), 7) + repeated(motion(0, 6), 2) + repeated(motion(0, 1), 3) +
         repeated(motion(0, 6), 6) + motion(0, 9)},
    {"slow released in the middle: the steps start on the curve where they were",
     std::vector<record>{key(KEY_KPDOT, 1), key(KEY_RIGHT, 1)} + ticks(4) + key(KEY_KPDOT, 0) +
         ticks(8),
     repeated(motion(0, 1), 5) + repeated(motion(0, 3), 7) + motion(0, 6)},
    {"slow: a kernel autorepeat and a diagonal step 1 unit on each axis",
     {key(KEY_KPDOT, 1), key(KEY_KP1, 1), key(KEY_KP1, 2), key(KEY_KP1, 0), key(KEY_UP, 1)},
     motion(1, -1) + motion(1, -1) + motion(0, 0) + motion(-1, 0)},
    {"slow: motion ending while it is down still rests",
     std::vector<record>{key(KEY_RIGHT, 1)} + ticks(9) +
         std::vector<record>{key(KEY_KPDOT, 1), key(KEY_RIGHT, 0), key(KEY_KPDOT, 0),
                             key(KEY_RIGHT, 1)},
     repeated(motion(0, 3), 7) + repeated(motion(0, 6), 3) + motion(0, 0) + motion(0, 3)},
    {"slow alone sends nothing",
     std::vector<record>{key(KEY_KPDOT, 1), key(KEY_KPDOT, 2)} + ticks(2) + key(KEY_KPDOT, 0),
     {}},
};

class keypad_motion_script : public motion_script {};

TEST_P(keypad_motion_script, moves_as_the_keypad_says)
{
    bind_keys(keypad_recipe_bindings);
    play();
    EXPECT_EQ(sent(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(keypad, keypad_motion_script, ::testing::ValuesIn(keypad_motion_table),
                         case_name<motion_case>);

// After about four billion motion updates of one long hold (set here, as
// no test can wait for them) the count wraps to the first step. The
// largest step still fits in 32 bits: 3 * (2^32 / 8) = 1610612736.
struct long_hold_case {
    const char* name;
    int32_t held;
    int32_t step_x;
    int32_t step_y;
    uint32_t count;
    int ticks;
    std::vector<record> want;
};

const long_hold_case long_hold_table[] = {
    {"right: the last updates before the wrap, then the first step", 8, 3, 0, UINT32_MAX - 2, 3,
     repeated(motion(0, 1610612736), 2) + motion(0, 3)},
    {"up and left: the largest diagonal is exact", 1 | 4, -3, -3, UINT32_MAX - 1, 1,
     motion(-1610612736, -1610612736)},
};

class long_hold : public device_fixture, public ::testing::WithParamInterface<long_hold_case> {};

TEST_P(long_hold, steps_at_the_end_of_the_count)
{
    const long_hold_case& c = GetParam();
    emulator_state.mouse_mode = 1;
    emulator_state.held_directions = c.held;
    emulator_state.step_x = c.step_x;
    emulator_state.step_y = c.step_y;
    emulator_state.accel_counter = c.count;
    for (int i = 0; i < c.ticks; ++i)
        repeat_tick();
    EXPECT_EQ(sent(), c.want);
}

INSTANTIATE_TEST_SUITE_P(counts, long_hold, ::testing::ValuesIn(long_hold_table),
                         case_name<long_hold_case>);

} // namespace
