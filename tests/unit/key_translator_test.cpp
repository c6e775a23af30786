#include "support/bindings.hpp"
#include "support/device_fixture.hpp"
#include "support/printers.hpp"
#include "support/stderr_capture.hpp"
#include "translate/key_translator.hpp"
#include "translate/pointer_motion.hpp"

#include <gtest/gtest.h>

namespace {

using ::PrintTo;

class feeding_fixture : public device_fixture {
protected:
    void feed(const std::vector<record>& in)
    {
        for (const record& r : in)
            handle_key(to_event(r));
    }

    // The mode in force, as the next key shows it: the stop key is the left
    // button only in mouse mode. Sent and read back, so it leaves nothing.
    bool in_mouse_mode()
    {
        sent();
        feed({key(KEY_STOPCD, 1), key(KEY_STOPCD, 0)});
        const std::vector<record> probe = sent();
        EXPECT_EQ(probe.size(), 4u);
        return !probe.empty() && probe[0] == key(BTN_LEFT, 1);
    }
};

// What each key becomes: in mouse mode `mouse_code`, otherwise itself,
// whatever its value.
struct key_map_row {
    const char* name;
    uint16_t code;
    uint16_t mouse_code;
};

const key_map_row key_map_table[] = {
    {"stop key is the left button", KEY_STOPCD, BTN_LEFT},
    {"end is the right button", KEY_END, BTN_RIGHT},
    {"play is the middle button", KEY_PLAYCD, BTN_MIDDLE},
    {"page up is F1", KEY_PAGEUP, KEY_F1},
    {"page down is F5", KEY_PAGEDOWN, KEY_F5},
    {"home stays home", KEY_HOME, KEY_HOME},
    {"a letter stays itself", KEY_A, KEY_A},
    {"right ctrl stays itself", KEY_RIGHTCTRL, KEY_RIGHTCTRL},
    {"code zero passes", 0, 0},
    {"a code beyond the device's keys passes", 0x2ff, 0x2ff},
    // Above KEY_MAX a code has no binding; it must not read as one.
    {"a code above KEY_MAX passes, even one that reads as motion", binding_up, binding_up},
    {"a code above KEY_MAX passes, even one that reads as scroll", binding_scroll_down,
     binding_scroll_down},
    {"a button code as input passes", BTN_LEFT, BTN_LEFT},
};

class key_map : public feeding_fixture, public ::testing::WithParamInterface<key_map_row> {};

TEST_P(key_map, sends_the_code_of_the_mode_with_the_value)
{
    const key_map_row& row = GetParam();
    for (const int32_t mode : {0, 1}) {
        emulator_state.mouse_mode = mode;
        std::vector<record> want;
        for (const int32_t value : {1, 2, 0, 7}) {
            handle_key(to_event(key(row.code, value)));
            want = want + key_report(mode == 1 ? row.mouse_code : row.code, value);
        }
        EXPECT_EQ(sent(), want) << (mode == 1 ? "in mouse mode" : "in normal mode");
    }
}

INSTANTIATE_TEST_SUITE_P(keys, key_map, ::testing::ValuesIn(key_map_table), case_name<key_map_row>);

struct key_case {
    const char* name;
    int32_t mouse_mode; // before the first key
    std::vector<record> in;
    std::vector<record> want;
};

const key_case sequence_table[] = {
    {"an arrow is motion, not a key", 1, {key(KEY_RIGHT, 1)}, motion(0, 3)},
    {"off: arrows stay keys",
     0,
     {key(KEY_UP, 1), key(KEY_DOWN, 2), key(KEY_LEFT, 0), key(KEY_RIGHT, 1)},
     key_report(KEY_UP, 1) + key_report(KEY_DOWN, 2) + key_report(KEY_LEFT, 0) +
         key_report(KEY_RIGHT, 1)},
    {"left ctrl stays itself", 1, {key(KEY_LEFTCTRL, 1)}, key_report(KEY_LEFTCTRL, 1)},
    // A key's autorepeats and release become what its press became,
    // whatever the mode when they arrive: no button or key is left down.
    {"button pressed in mouse mode, released after the switch off",
     1,
     {key(KEY_END, 1), key(KEY_OPTION, 1), key(KEY_END, 2), key(KEY_END, 0), key(KEY_END, 1)},
     key_report(BTN_RIGHT, 1) + key_report(KEY_OPTION, 1) + key_report(BTN_RIGHT, 2) +
         key_report(BTN_RIGHT, 0) + key_report(KEY_END, 1)},
    {"F1 from page up, released after the switch off",
     1,
     {key(KEY_PAGEUP, 1), key(KEY_OPTION, 1), key(KEY_PAGEUP, 0)},
     key_report(KEY_F1, 1) + key_report(KEY_OPTION, 1) + key_report(KEY_F1, 0)},
    {"key pressed in normal mode, released after the switch on",
     0,
     {key(KEY_STOPCD, 1), key(KEY_OPTION, 1), key(KEY_STOPCD, 2), key(KEY_STOPCD, 0),
      key(KEY_STOPCD, 1)},
     key_report(KEY_STOPCD, 1) + key_report(KEY_OPTION, 1) + key_report(KEY_STOPCD, 2) +
         key_report(KEY_STOPCD, 0) + key_report(BTN_LEFT, 1)},
    {"arrow pressed in normal mode is released as the arrow key",
     0,
     {key(KEY_LEFT, 1), key(KEY_OPTION, 1), key(KEY_LEFT, 2), key(KEY_LEFT, 0)},
     key_report(KEY_LEFT, 1) + key_report(KEY_OPTION, 1) + key_report(KEY_LEFT, 2) +
         key_report(KEY_LEFT, 0)},
    // Held since before start, the key's press was never seen: each of its
    // records follows the mode in force.
    {"no press noted: a release follows the mode",
     0,
     {key(KEY_OPTION, 1), key(KEY_STOPCD, 0), key(KEY_OPTION, 1), key(KEY_STOPCD, 0)},
     key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 0) + key_report(KEY_OPTION, 1) +
         key_report(KEY_STOPCD, 0)},
    // The press was lost (in a drop, or before start): the first repeat
    // stands for it, and the rest of the key follows it.
    {"no press noted: the first repeat is noted like a press",
     0,
     {key(KEY_STOPCD, 2), key(KEY_OPTION, 1), key(KEY_STOPCD, 2), key(KEY_STOPCD, 0)},
     key_report(KEY_STOPCD, 2) + key_report(KEY_OPTION, 1) + key_report(KEY_STOPCD, 2) +
         key_report(KEY_STOPCD, 0)},
    {"a press while noted down keeps the first press's meaning",
     1,
     {key(KEY_END, 1), key(KEY_OPTION, 1), key(KEY_END, 1), key(KEY_END, 0)},
     key_report(BTN_RIGHT, 1) + key_report(KEY_OPTION, 1) + key_report(BTN_RIGHT, 1) +
         key_report(BTN_RIGHT, 0)},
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

class translator : public feeding_fixture, public ::testing::WithParamInterface<key_case> {};

TEST_P(translator, sends_what_the_keys_become)
{
    emulator_state.mouse_mode = GetParam().mouse_mode;
    feed(GetParam().in);
    EXPECT_EQ(sent(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(sequences, translator, ::testing::ValuesIn(sequence_table),
                         case_name<key_case>);

// Mode and quit, for each way of reaching a KEY_OPTION record. The mode
// shows in the next key; the quit flag is what the loop stops on.
struct chord_case {
    const char* name;
    int32_t mouse_mode;
    std::vector<record> before; // keys that come before the toggle press
    record toggle;
    bool mouse_mode_after;
    int32_t quit_after;
};

const chord_case chord_table[] = {
    {"press switches mode on", 0, {}, key(KEY_OPTION, 1), true, 0},
    {"press switches mode off", 1, {}, key(KEY_OPTION, 1), false, 0},
    {"chord quits from normal mode", 0, {key(KEY_LEFTCTRL, 1)}, key(KEY_OPTION, 1), false, 1},
    {"chord quits from mouse mode", 1, {key(KEY_LEFTCTRL, 1)}, key(KEY_OPTION, 1), false, 1},
    // Left Ctrl held longer than the keyboard's repeat delay before the
    // toggle: its autorepeats keep the bit.
    {"chord after one ctrl autorepeat quits",
     0,
     {key(KEY_LEFTCTRL, 1), key(KEY_LEFTCTRL, 2)},
     key(KEY_OPTION, 1),
     false,
     1},
    {"chord after many ctrl autorepeats quits from mouse mode",
     1,
     {key(KEY_LEFTCTRL, 1), key(KEY_LEFTCTRL, 2), key(KEY_LEFTCTRL, 2), key(KEY_LEFTCTRL, 2),
      key(KEY_LEFTCTRL, 2), key(KEY_LEFTCTRL, 2), key(KEY_LEFTCTRL, 2)},
     key(KEY_OPTION, 1),
     false,
     1},
    {"ctrl released after its autorepeats",
     0,
     {key(KEY_LEFTCTRL, 1), key(KEY_LEFTCTRL, 2), key(KEY_LEFTCTRL, 2), key(KEY_LEFTCTRL, 0)},
     key(KEY_OPTION, 1),
     true,
     0},
    // Only a press sets the bit: a Ctrl held since before start is up for
    // the chord until it is pressed again.
    {"a ctrl autorepeat with no press seen sets nothing",
     0,
     {key(KEY_LEFTCTRL, 2)},
     key(KEY_OPTION, 1),
     true,
     0},
    {"ctrl released before the toggle",
     1,
     {key(KEY_LEFTCTRL, 1), key(KEY_LEFTCTRL, 0)},
     key(KEY_OPTION, 1),
     false,
     0},
    {"right ctrl is a plain key", 0, {key(KEY_RIGHTCTRL, 1)}, key(KEY_OPTION, 1), true, 0},
    {"toggle release with ctrl down", 1, {key(KEY_LEFTCTRL, 1)}, key(KEY_OPTION, 0), true, 0},
    {"toggle autorepeat with ctrl down", 0, {key(KEY_LEFTCTRL, 1)}, key(KEY_OPTION, 2), false, 0},
    {"ctrl held across a mode switch still quits",
     0,
     {key(KEY_LEFTCTRL, 1), key(KEY_A, 1), key(KEY_A, 0)},
     key(KEY_OPTION, 1),
     false,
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
    // The toggle key itself always goes out unchanged.
    EXPECT_EQ(sent(), key_report(KEY_OPTION, c.toggle.value));
    EXPECT_EQ(emulator_state.quit_requested, c.quit_after);
    EXPECT_EQ(in_mouse_mode(), c.mouse_mode_after);
}

INSTANTIATE_TEST_SUITE_P(mode_and_quit, chord, ::testing::ValuesIn(chord_table),
                         case_name<chord_case>);

// Another key as the toggle: it switches the mode and, with left Ctrl,
// quits, but none of its records is written; KEY_OPTION is then a key
// like any other.
struct toggle_case {
    const char* name;
    int32_t mouse_mode; // before the first key
    std::vector<record> in;
    std::vector<record> want;
    bool mouse_mode_after;
    int32_t quit_after;
};

const toggle_case toggle_table[] = {
    {"press, repeat and release switch once and are not written",
     0,
     {key(KEY_CAPSLOCK, 1), key(KEY_CAPSLOCK, 2), key(KEY_CAPSLOCK, 0), key(KEY_STOPCD, 1),
      key(KEY_STOPCD, 0)},
     key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 0),
     true,
     0},
    {"press switches mouse mode off", 1, {key(KEY_CAPSLOCK, 1)}, {}, false, 0},
    {"left ctrl with it quits",
     1,
     {key(KEY_LEFTCTRL, 1), key(KEY_CAPSLOCK, 1)},
     key_report(KEY_LEFTCTRL, 1),
     false,
     1},
    {"left ctrl with the old toggle does not quit",
     0,
     {key(KEY_LEFTCTRL, 1), key(KEY_OPTION, 1), key(KEY_OPTION, 0)},
     key_report(KEY_LEFTCTRL, 1) + key_report(KEY_OPTION, 1) + key_report(KEY_OPTION, 0),
     false,
     0},
    {"the old toggle in mouse mode is a plain key",
     1,
     {key(KEY_OPTION, 1), key(KEY_OPTION, 0)},
     key_report(KEY_OPTION, 1) + key_report(KEY_OPTION, 0),
     true,
     0},
};

class custom_toggle : public feeding_fixture, public ::testing::WithParamInterface<toggle_case> {};

TEST_P(custom_toggle, switches_unseen)
{
    const toggle_case& c = GetParam();
    emulator_settings.toggle_key = KEY_CAPSLOCK;
    emulator_state.mouse_mode = c.mouse_mode;
    feed(c.in);
    EXPECT_EQ(sent(), c.want);
    EXPECT_EQ(emulator_state.quit_requested, c.quit_after);
    EXPECT_EQ(emulator_state.mouse_mode, c.mouse_mode_after ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(toggles, custom_toggle, ::testing::ValuesIn(toggle_table),
                         case_name<toggle_case>);

// Keys bound to buttons and keys. Every row starts with mouse mode off and
// the toggle pressed, so the rows read as a user's session.
struct bound_case {
    const char* name;
    std::vector<key_binding> bindings;
    std::vector<record> in; // after the toggle
    std::vector<record> want;
};

const bound_case bound_table[] = {
    {"space is the left button, end still the right",
     {{KEY_SPACE, BTN_LEFT}},
     {key(KEY_SPACE, 1), key(KEY_SPACE, 2), key(KEY_SPACE, 0), key(KEY_END, 1)},
     key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 2) + key_report(BTN_LEFT, 0) +
         key_report(BTN_RIGHT, 1)},
    {"a letter sent as a key above 255",
     {{KEY_B, BTN_SIDE}, {KEY_F, KEY_FN}},
     {key(KEY_B, 1), key(KEY_F, 1), key(KEY_F, 0), key(KEY_B, 0)},
     key_report(BTN_SIDE, 1) + key_report(KEY_FN, 1) + key_report(KEY_FN, 0) +
         key_report(BTN_SIDE, 0)},
    {"self removes a default: the stop key and an arrow stay keys",
     {{KEY_STOPCD, KEY_STOPCD}, {KEY_UP, KEY_UP}},
     {key(KEY_STOPCD, 1), key(KEY_UP, 1), key(KEY_UP, 0), key(KEY_STOPCD, 0)},
     key_report(KEY_STOPCD, 1) + key_report(KEY_UP, 1) + key_report(KEY_UP, 0) +
         key_report(KEY_STOPCD, 0)},
    {"a default moved elsewhere: page up sends F2",
     {{KEY_PAGEUP, KEY_F2}},
     {key(KEY_PAGEUP, 1), key(KEY_PAGEUP, 0), key(KEY_PAGEDOWN, 1)},
     key_report(KEY_F2, 1) + key_report(KEY_F2, 0) + key_report(KEY_F5, 1)},
    {"a bound key's press after the switch off is itself",
     {{KEY_SPACE, BTN_LEFT}},
     {key(KEY_SPACE, 1), key(KEY_OPTION, 1), key(KEY_SPACE, 0), key(KEY_SPACE, 1)},
     key_report(BTN_LEFT, 1) + key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 0) +
         key_report(KEY_SPACE, 1)},
};

class bound_keys : public feeding_fixture, public ::testing::WithParamInterface<bound_case> {};

TEST_P(bound_keys, send_what_they_are_bound_to)
{
    bind_keys(GetParam().bindings);
    handle_key(to_event(key(KEY_OPTION, 1)));
    sent();
    feed(GetParam().in);
    EXPECT_EQ(sent(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(bindings, bound_keys, ::testing::ValuesIn(bound_table),
                         case_name<bound_case>);

// The keypad's recipe (0 drags, + double-clicks, 5 is the left button, 6
// moves right) with Caps Lock as the hold key. Every row starts in normal
// mode; the rows that want mouse mode press the toggle or hold Caps Lock.
const bound_case mouse_keys_table[] = {
    // Drag: a latch on the left button.
    {"drag latches the left button through its release",
     {},
     {key(KEY_OPTION, 1), key(KEY_KP0, 1), key(KEY_KP0, 2), key(KEY_KP0, 0)},
     key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 1)},
    {"the next drag press lets go, its release sends nothing",
     {},
     {key(KEY_OPTION, 1), key(KEY_KP0, 1), key(KEY_KP0, 0), key(KEY_KP0, 1), key(KEY_KP0, 0),
      key(KEY_KP0, 1)},
     key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 0) +
         key_report(BTN_LEFT, 1)},
    {"drag with motion",
     {},
     {key(KEY_OPTION, 1), key(KEY_KP0, 1), key(KEY_KP0, 0), key(KEY_KP6, 1), key(KEY_KP6, 0),
      key(KEY_KP0, 1)},
     key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 1) + motion(0, 3) + motion(0, 0) +
         key_report(BTN_LEFT, 0)},
    // The click's release lets go of the button, and of the latch: the next
    // drag press latches again.
    {"a left-button click ends a drag with the button up",
     {},
     {key(KEY_OPTION, 1), key(KEY_KP0, 1), key(KEY_KP0, 0), key(KEY_KP5, 1), key(KEY_KP5, 0),
      key(KEY_KP0, 1)},
     key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 1) +
         key_report(BTN_LEFT, 0) + key_report(BTN_LEFT, 1)},
    {"the toggle lets go of a drag before it switches off",
     {},
     {key(KEY_OPTION, 1), key(KEY_KP0, 1), key(KEY_KP0, 0), key(KEY_OPTION, 1), key(KEY_KP0, 1)},
     key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 0) +
         key_report(KEY_OPTION, 1) + key_report(KEY_KP0, 1)},
    {"the quit chord lets go of a drag",
     {},
     {key(KEY_OPTION, 1), key(KEY_KP0, 1), key(KEY_KP0, 0), key(KEY_LEFTCTRL, 1),
      key(KEY_OPTION, 1)},
     key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 1) + key_report(KEY_LEFTCTRL, 1) +
         key_report(BTN_LEFT, 0) + key_report(KEY_OPTION, 1)},
    // Still down on the drag key after the switch off, a second press
    // (after a lost release) must not latch where nothing would let go.
    {"a drag key held across the switch off latches nothing more",
     {},
     {key(KEY_OPTION, 1), key(KEY_KP0, 1), key(KEY_OPTION, 1), key(KEY_KP0, 1), key(KEY_KP0, 0),
      key(KEY_KP0, 1)},
     key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 0) +
         key_report(KEY_OPTION, 1) + key_report(KEY_KP0, 1)},
    {"double-click: four reports at the press, nothing at the repeat and release",
     {},
     {key(KEY_OPTION, 1), key(KEY_KPPLUS, 1), key(KEY_KPPLUS, 2), key(KEY_KPPLUS, 0)},
     key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 0) +
         key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 0)},
    {"double-click during a drag ends it",
     {},
     {key(KEY_OPTION, 1), key(KEY_KP0, 1), key(KEY_KP0, 0), key(KEY_KPPLUS, 1), key(KEY_KPPLUS, 0),
      key(KEY_OPTION, 1)},
     key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 1) +
         key_report(BTN_LEFT, 0) + key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 0) +
         key_report(KEY_OPTION, 1)},

    // The hold key: mouse mode while Caps Lock is down, and none of its
    // records sent.
    {"hold: mouse mode while held, unseen",
     {},
     {key(KEY_CAPSLOCK, 1), key(KEY_KP5, 1), key(KEY_KP5, 0), key(KEY_CAPSLOCK, 2),
      key(KEY_CAPSLOCK, 0), key(KEY_KP5, 1)},
     key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 0) + key_report(KEY_KP5, 1)},
    {"hold: a button pressed inside and released after the hold",
     {},
     {key(KEY_CAPSLOCK, 1), key(KEY_KP5, 1), key(KEY_CAPSLOCK, 0), key(KEY_KP5, 0),
      key(KEY_KP5, 1)},
     key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 0) + key_report(KEY_KP5, 1)},
    {"hold: a direction pressed inside and released after the hold stops",
     {},
     {key(KEY_CAPSLOCK, 1), key(KEY_KP6, 1), key(KEY_CAPSLOCK, 0), key(KEY_KP6, 0)},
     motion(0, 3) + motion(0, 0)},
    {"hold: a key pressed before and released inside the hold stays itself",
     {},
     {key(KEY_KP5, 1), key(KEY_CAPSLOCK, 1), key(KEY_KP5, 0), key(KEY_CAPSLOCK, 0)},
     key_report(KEY_KP5, 1) + key_report(KEY_KP5, 0)},
    {"hold: from mouse mode, mouse mode stays after the release",
     {},
     {key(KEY_OPTION, 1), key(KEY_CAPSLOCK, 1), key(KEY_CAPSLOCK, 0), key(KEY_KP5, 1)},
     key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 1)},
    {"hold: the toggle works inside, the release brings back the mode before the press",
     {},
     {key(KEY_OPTION, 1), key(KEY_CAPSLOCK, 1), key(KEY_OPTION, 1), key(KEY_KP5, 1),
      key(KEY_KP5, 0), key(KEY_CAPSLOCK, 0), key(KEY_KP5, 1)},
     key_report(KEY_OPTION, 1) + key_report(KEY_OPTION, 1) + key_report(KEY_KP5, 1) +
         key_report(KEY_KP5, 0) + key_report(BTN_LEFT, 1)},
    {"hold: a first autorepeat stands for a lost press",
     {},
     {key(KEY_CAPSLOCK, 2), key(KEY_KP5, 1), key(KEY_KP5, 0), key(KEY_CAPSLOCK, 0),
      key(KEY_KP5, 1)},
     key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 0) + key_report(KEY_KP5, 1)},
    {"hold: a release with no press seen changes nothing",
     {},
     {key(KEY_OPTION, 1), key(KEY_CAPSLOCK, 0), key(KEY_KP5, 1)},
     key_report(KEY_OPTION, 1) + key_report(BTN_LEFT, 1)},
    {"hold: its release lets go of a drag",
     {},
     {key(KEY_CAPSLOCK, 1), key(KEY_KP0, 1), key(KEY_KP0, 0), key(KEY_CAPSLOCK, 0)},
     key_report(BTN_LEFT, 1) + key_report(BTN_LEFT, 0)},
};

class mouse_keys : public feeding_fixture, public ::testing::WithParamInterface<bound_case> {};

TEST_P(mouse_keys, send_what_the_keypad_recipe_says)
{
    bind_keys(keypad_recipe_bindings);
    emulator_settings.hold_key = KEY_CAPSLOCK;
    feed(GetParam().in);
    EXPECT_EQ(sent(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(keypad, mouse_keys, ::testing::ValuesIn(mouse_keys_table),
                         case_name<bound_case>);

using translator_state = feeding_fixture;

TEST_F(translator_state, the_hold_key_with_left_ctrl_does_not_quit)
{
    emulator_settings.hold_key = KEY_CAPSLOCK;
    feed({key(KEY_LEFTCTRL, 1), key(KEY_CAPSLOCK, 1), key(KEY_CAPSLOCK, 0)});
    EXPECT_EQ(emulator_state.quit_requested, 0);
    EXPECT_EQ(sent(), key_report(KEY_LEFTCTRL, 1));
}

TEST_F(translator_state, quit_is_never_cleared_and_later_toggles_still_switch)
{
    feed({key(KEY_LEFTCTRL, 1), key(KEY_OPTION, 1), key(KEY_LEFTCTRL, 0), key(KEY_OPTION, 1)});
    EXPECT_EQ(emulator_state.quit_requested, 1);
    EXPECT_TRUE(in_mouse_mode());
}

TEST_F(translator_state, a_mode_change_keeps_ctrl_and_motion_state)
{
    emulator_state.mouse_mode = 1;
    feed({key(KEY_LEFTCTRL, 1), key(KEY_UP, 1), key(KEY_OPTION, 1)}); // the quit chord: mode off
    EXPECT_EQ(sent(), key_report(KEY_LEFTCTRL, 1) + motion(-3, 0) + key_report(KEY_OPTION, 1));
    // Ctrl is still down: the toggle is the chord again and leaves the
    // mode off.
    handle_key(to_event(key(KEY_OPTION, 1)));
    EXPECT_FALSE(in_mouse_mode());
    // Up is still held, with its step and count: back in mouse mode a tick
    // takes the second step up, and the release stops it.
    feed({key(KEY_LEFTCTRL, 0), key(KEY_OPTION, 1)});
    sent();
    repeat_tick();
    feed({key(KEY_UP, 0)});
    repeat_tick();
    EXPECT_EQ(sent(), motion(-3, 0) + motion(0, 0));
}

TEST_F(translator_state, a_failed_send_changes_nothing_else)
{
    // The device end closed: every record fails.
    close(device_end);
    device_end = -1;
    std::string errors;
    {
        stderr_capture capture;
        handle_key(to_event(key(KEY_OPTION, 1)));
        handle_key(to_event(key(KEY_RIGHT, 1)));
        errors = capture.text();
    }
    // What a reader of standard error sees: the one message, again and
    // again on one line, and nothing else.
    const std::string message = "Error sending Event";
    ASSERT_GE(errors.size(), message.size());
    for (size_t at = 0; at < errors.size(); at += message.size())
        ASSERT_EQ(errors.substr(at, message.size()), message) << errors;

    // A working device again: mouse mode is on and right is held.
    packet_pair device;
    ASSERT_TRUE(open_packet_pair(device));
    close(emulator_state.uinput_fd);
    emulator_state.uinput_fd = device.daemon_end;
    device_end = device.test_end;
    repeat_tick();
    EXPECT_EQ(sent(), motion(0, 3));
    EXPECT_TRUE(in_mouse_mode());
}

} // namespace
