#pragma once

// A second, deliberately plain account of what the daemon sends for each
// key record and each tick, written from the key map, the session's
// bindings and the motion and wheel rules rather than from the translator,
// so that the fuzzer can compare the two record by record.

#include "common/records.hpp"
#include "fuzz_steps.hpp"

#include <bitset>
#include <cstdint>
#include <linux/input.h>
#include <map>
#include <vector>

// A set of key codes 0 to KEY_MAX.
using code_set = std::bitset<KEY_MAX + 1>;

// What a key record becomes: a key record of `code`; a step of pointer
// motion on the directions whose bits `direction` holds (1 << 0 up, 1 << 1
// down, 1 << 2 left, 1 << 3 right: one for an arrow, two for a diagonal); a
// wheel notch in `direction` (0 up, 1 down, 2 left, 3 right); the drag
// latch, a double click, or slow.
struct model_action {
    enum class kind { key, motion, scroll, drag, double_click, slow } what;
    uint16_t code;
    int direction;
    bool operator==(const model_action&) const = default;
};

// The shape of one report: a key record; REL_Y and REL_X; one wheel notch.
enum class report_kind { key, motion, scroll };

struct translation_model {
    // The built-in tuning of the daemon.
    static constexpr int32_t speed = 3;
    static constexpr uint32_t accel_divisor = 8;

    explicit translation_model(const session_setup& setup);

    uint16_t toggle;
    uint16_t hold; // 0: none
    // Mouse mode's bindings of the session; every other key follows the
    // built-in table.
    std::map<uint16_t, model_action> bound;

    int32_t mouse_mode = 0;
    // The mode the hold key's release brings back, -1 while it is up.
    int32_t mode_before_hold = -1;
    // A drag key's press holds the left button down.
    bool drag_latched = false;
    bool left_ctrl_down = false;
    int32_t quit_requested = 0;
    int32_t held_directions = 0;
    int32_t held_scroll = 0;
    int32_t step_x = 0;
    int32_t step_y = 0;
    uint32_t accel_counter = 0;
    // The codes handed on as down (value 1 or 2) and not since as up (0).
    code_set noted_down;
    // The keys that the keyboard holds: a record of any value but 0 holds
    // its key, 0 lets it go; after a drop, the state read (see resync).
    code_set keyboard_down;
    // What each key's press (value 1) became, up to its release. Its other
    // records become the same.
    std::map<uint16_t, model_action> pressed_as;
    // An axis whose step a key with no press noted set (bit 1 x, 2 y): its
    // release may follow the other mode and leave the step as it is.
    int32_t unseen_steps = 0;

    int32_t accel_multiplier() const
    {
        return static_cast<int32_t>(accel_counter / accel_divisor + 1);
    }
    bool at_rest() const { return held_directions == 0 && step_x == 0 && step_y == 0; }

    // What one key record or one tick sends, its SYN_REPORT included.
    std::vector<record> key(uint16_t code, int32_t value);
    std::vector<record> tick();

    // The codes, in ascending order, that a resync releases: noted down,
    // up in `keyboard` (every code, when the state could not be read) and
    // not in `spared`. Each goes through key(code, 0).
    std::vector<uint16_t> resync_releases(const code_set* keyboard, const code_set* spared) const;

    // After a resync's releases: the keyboard holds what `keyboard` has down
    // (nothing, when it could not be read), and the spared keys it held.
    void resync(const code_set* keyboard, const code_set* spared);

    // What a record of `code` (at most KEY_MAX, not the toggle) becomes
    // now: what its press became, or, with no press noted, what it is under
    // the mode in force.
    model_action action_of(uint16_t code) const;

    // The shapes of the reports that key(code, value) sends, in order,
    // before it is called.
    std::vector<report_kind> reports_of(uint16_t code, int32_t value) const;

private:
    // Whether a key with its press noted is on the wheel direction of
    // `action`.
    bool scroll_held(const model_action& action) const;
    // The motion directions (bits) that keys with their press noted are on.
    int32_t motion_held() const;
    bool slow_held() const;
    // A motion record of a key on `directions` (bits): what it holds and
    // moves, into `r`.
    std::vector<record> motion_step(int32_t directions, int32_t value, bool unseen,
                                    std::vector<record>& r);
    // The motion report of the steps now, slow or along the curve.
    void push_motion(std::vector<record>& r) const;
    // Mouse mode on or off; leaving it lets go of the drag latch, whose
    // release report goes to `r`.
    void set_mode(int32_t mode, std::vector<record>& r);
    // What key(code, value) does to the mode, without doing it: the mode
    // after it, and whether it lets go of a latched drag.
    bool leaves_mouse_mode(uint16_t code, int32_t value) const;
};
