/*
 * Works out from its own state which records a key record or a repeat tick should produce and what
 * state should follow. action_of() decides what a key does, from the note of its press if there is
 * one, else from the mode and the bindings; key() acts on that, and tick() repeats the directions
 * held. reports_of() and resync_releases() only look ahead, so they are asked before key() changes
 * what they read. After a loss of records the releases go through key() one by one, and resync()
 * then takes over the keyboard's state.
 */
#include "translation_model.hpp"

#include <linux/input.h>

namespace {

// Shift counts for bit_of(): up, down, left, right become 1, 2, 4, 8, the bits of held_directions
// and held_scroll. motion_step() loops from up to right, so the four must stay consecutive.
constexpr int up = 0;
constexpr int down = 1;
constexpr int left = 2;
constexpr int right = 3;

// The high-resolution wheel axes count 120 to a notch.
constexpr int32_t hi_res_notch = 120;

constexpr int32_t bit_of(int direction)
{
    return 1 << direction;
}

constexpr bool horizontal(int direction)
{
    return direction == left || direction == right;
}

model_action sent_as(uint16_t code)
{
    return {model_action::kind::key, code, 0};
}

model_action motion(int direction)
{
    return {model_action::kind::motion, 0, bit_of(direction)};
}

model_action diagonal(int vertical, int horizontal_direction)
{
    return {model_action::kind::motion, 0, bit_of(vertical) | bit_of(horizontal_direction)};
}

model_action only(model_action::kind what)
{
    return {what, 0, 0};
}

// Unlike motion, which carries a mask (up and left are 1 | 4 = 5), this carries the plain number 0
// to 3: left is 2, and key() turns it into bit 4.
model_action scroll(int direction)
{
    return {model_action::kind::scroll, 0, direction};
}

model_action built_in(uint16_t code)
{
    switch (code) {
    case KEY_STOPCD: return sent_as(BTN_LEFT);
    case KEY_END: return sent_as(BTN_RIGHT);
    case KEY_PLAYCD: return sent_as(BTN_MIDDLE);
    case KEY_PAGEUP: return sent_as(KEY_F1);
    case KEY_PAGEDOWN: return sent_as(KEY_F5);
    case KEY_UP: return motion(up);
    case KEY_DOWN: return motion(down);
    case KEY_LEFT: return motion(left);
    case KEY_RIGHT: return motion(right);
    default: return sent_as(code);
    }
}

model_action bound_as(const setup_binding& b)
{
    switch (b.action) {
    case bound_action::left_button: return sent_as(BTN_LEFT);
    case bound_action::right_button: return sent_as(BTN_RIGHT);
    case bound_action::middle_button: return sent_as(BTN_MIDDLE);
    case bound_action::up: return motion(up);
    case bound_action::down: return motion(down);
    case bound_action::left: return motion(left);
    case bound_action::right: return motion(right);
    case bound_action::scroll_up: return scroll(up);
    case bound_action::scroll_down: return scroll(down);
    case bound_action::scroll_left: return scroll(left);
    case bound_action::scroll_right: return scroll(right);
    // Differs from having no binding: KEY_UP bound to itself is sent as KEY_UP and does not move
    // the pointer.
    case bound_action::self: return sent_as(b.key);
    case bound_action::key: return sent_as(b.target);
    case bound_action::up_left: return diagonal(up, left);
    case bound_action::up_right: return diagonal(up, right);
    case bound_action::down_left: return diagonal(down, left);
    case bound_action::down_right: return diagonal(down, right);
    case bound_action::drag: return only(model_action::kind::drag);
    case bound_action::double_click: return only(model_action::kind::double_click);
    case bound_action::slow: return only(model_action::kind::slow);
    }
    return sent_as(b.key);
}

// One notch of `direction`: up and right are positive.
void push_notch(std::vector<record>& r, int direction)
{
    const int32_t sign = direction == up || direction == right ? 1 : -1;
    // No SYN_REPORT is added, since a tick may put a vertical and a horizontal notch into one
    // report; callers close it. Left gives -1 and -120.
    r.push_back(rel(horizontal(direction) ? REL_HWHEEL : REL_WHEEL, sign));
    r.push_back(
        rel(horizontal(direction) ? REL_HWHEEL_HI_RES : REL_WHEEL_HI_RES, sign * hi_res_notch));
}

// A slow step: 1 unit the way `step` goes, or none.
int32_t unit_of(int32_t step)
{
    return step > 0 ? 1 : step < 0 ? -1 : 0;
}

void push_key_report(std::vector<record>& r, uint16_t code, int32_t value)
{
    r.push_back(::key(code, value));
    r.push_back(syn());
}

} // namespace

translation_model::translation_model(const session_setup& setup)
    : toggle(setup.toggle), hold(setup.hold)
{
    for (size_t i = 0; i < setup.count; ++i) {
        const setup_binding& b = setup.bindings[i];
        // Of two made bindings for one key the later wins, as it does when start_records() fills
        // mouse_key.
        if (b.made)
            bound.insert_or_assign(b.key, bound_as(b));
    }
}

std::vector<record> translation_model::key(uint16_t code, int32_t value)
{
    if (code <= KEY_MAX) {
        // A value other than 0, 1 and 2 leaves noted_down as it is but still counts as down in
        // keyboard_down.
        if (value == 1 || value == 2)
            noted_down.set(code);
        else if (value == 0)
            noted_down.reset(code);
        keyboard_down.set(code, value != 0);
    }
    std::vector<record> r;
    r.reserve(8);
    // Left Ctrl is down from its press to its release, its autorepeats
    // between.
    if (code == KEY_LEFTCTRL && value == 1)
        left_ctrl_down = true;
    else if (code == KEY_LEFTCTRL && value == 0)
        left_ctrl_down = false;
    if (code == toggle && value == 1) {
        if (left_ctrl_down)
            quit_requested = 1;
        // With left Ctrl down the toggle turns mouse mode off whatever it was; alone it flips 0
        // and 1. A drag's release is put into r first, ahead of KEY_OPTION's own record.
        set_mode(left_ctrl_down ? 0 : 1 - mouse_mode, r);
    }
    // The hold key: mouse mode from its press (or a first autorepeat) to its
    // release, which brings back the mode before it; never written.
    if (hold != 0 && code == hold) {
        // The saved mode comes back even if the toggle was pressed in between. The -1 makes a
        // second release do nothing, and the test for a value below 0 keeps autorepeats from
        // saving mode 1 over it.
        if (value == 0 && mode_before_hold >= 0) {
            set_mode(mode_before_hold, r);
            mode_before_hold = -1;
        } else if ((value == 1 || value == 2) && mode_before_hold < 0) {
            mode_before_hold = mouse_mode;
            set_mode(1, r);
        }
        return r;
    }

    // KEY_OPTION goes out as itself in both modes; any other toggle is
    // never written.
    if (code == toggle) {
        if (toggle == KEY_OPTION) {
            r.push_back(::key(code, value));
            r.push_back(syn());
        }
        return r;
    }
    if (code > KEY_MAX) {
        r.push_back(::key(code, value));
        r.push_back(syn());
        return r;
    }

    // Looked up before pressed_as changes, because a release needs the note that is erased below.
    const model_action a = action_of(code);
    const bool seen = pressed_as.contains(code);
    if ((value == 1 || value == 2) && !seen && code != KEY_RESERVED)
        pressed_as.emplace(code, a);
    else if (value == 0)
        pressed_as.erase(code);
    // Also true after a release, where it has no effect: motion_step() looks at it only for a
    // non-zero step. It matters for KEY_RESERVED, which is never noted, and for values other than
    // 0, 1 and 2 without a noted press.
    const bool unseen = !pressed_as.contains(code);

    switch (a.what) {
    case model_action::kind::key:
        push_key_report(r, a.code, value);
        // The button is up, whoever let go of it.
        if (a.code == BTN_LEFT && value == 0)
            drag_latched = false;
        return r;
    case model_action::kind::slow: return r;
    case model_action::kind::drag:
        // Only presses count: one latches the button in mouse mode, the next lets go, and the
        // key's own releases and autorepeats write nothing.
        if (value == 1 && drag_latched) {
            push_key_report(r, BTN_LEFT, 0);
            drag_latched = false;
        } else if (value == 1 && mouse_mode == 1) {
            push_key_report(r, BTN_LEFT, 1);
            drag_latched = true;
        }
        return r;
    case model_action::kind::double_click:
        if (value == 1) {
            for (const int32_t v : {1, 0, 1, 0})
                push_key_report(r, BTN_LEFT, v);
            drag_latched = false;
        }
        return r;
    case model_action::kind::motion:
    case model_action::kind::scroll: break;
    }
    if (a.what == model_action::kind::motion)
        return motion_step(a.direction, value, unseen, r);
    // A wheel direction goes on while any key pressed on it is down.
    if (value == 0 && scroll_held(a))
        return r;
    const int32_t bit = bit_of(a.direction);
    {
        // Only a press sets the bit. An autorepeat clears it and sends a notch itself, so ticks
        // stop adding notches for that direction.
        if (value == 1)
            held_scroll |= bit;
        else
            held_scroll &= ~bit;
        if (value == 0)
            return r;
        push_notch(r, a.direction);
        r.push_back(syn());
        return r;
    }
}

std::vector<record> translation_model::motion_step(int32_t directions, int32_t value, bool unseen,
                                                   std::vector<record>& r)
{
    // Each direction goes on while any key pressed on it is down.
    if (value == 0)
        directions &= ~motion_held();
    // The released key is already gone from pressed_as. Letting go of up-left (5) while another
    // key holds up (1) leaves 4, so only left stops; if no direction remains, no report is
    // written.
    if (directions == 0)
        return r;
    if (value == 1)
        held_directions |= directions;
    else
        held_directions &= ~directions;
    for (int direction = up; direction <= right; ++direction) {
        if ((directions & bit_of(direction)) == 0)
            continue;
        // REL_Y grows downwards, so up is negative, like left.
        const int32_t sign = direction == up || direction == left ? -1 : 1;
        const int32_t axis = horizontal(direction) ? 1 : 2;
        int32_t& step = horizontal(direction) ? step_x : step_y;
        // A release stops the axis even while the opposite direction is held; the next tick sets
        // the step again from held_directions.
        step = value != 0 ? sign * speed : 0;
        if (step == 0)
            unseen_steps &= ~axis;
        else if (unseen)
            unseen_steps |= axis;
    }
    // The count changes before the report is built, so a press already uses the new multiplier; a
    // held slow key freezes it.
    if (at_rest())
        accel_counter = 0;
    else if (!slow_held())
        ++accel_counter;
    push_motion(r);
    return r;
}

void translation_model::push_motion(std::vector<record>& r) const
{
    const bool slow = slow_held();
    // Both axes are written even at 0. A step of -5 at multiplier 3 gives -15, and -1 with a slow
    // key held.
    r.push_back(rel(REL_Y, slow ? unit_of(step_y) : step_y * accel_multiplier()));
    r.push_back(rel(REL_X, slow ? unit_of(step_x) : step_x * accel_multiplier()));
    r.push_back(syn());
}

std::vector<record> translation_model::tick()
{
    std::vector<record> r;
    r.reserve(8);
    if (held_directions != 0) {
        // Opposite directions together: down and right win.
        if (held_directions & bit_of(down))
            step_y = speed;
        else if (held_directions & bit_of(up))
            step_y = -speed;
        if (held_directions & bit_of(right))
            step_x = speed;
        else if (held_directions & bit_of(left))
            step_x = -speed;
        if (!slow_held())
            ++accel_counter;
        push_motion(r);
    }
    if (held_scroll != 0) {
        // The wheel's notch is a report of its own, vertical first; down
        // and right win here too.
        if (held_scroll & (bit_of(up) | bit_of(down)))
            push_notch(r, held_scroll & bit_of(down) ? down : up);
        if (held_scroll & (bit_of(left) | bit_of(right)))
            push_notch(r, held_scroll & bit_of(right) ? right : left);
        r.push_back(syn());
    }
    return r;
}

std::vector<uint16_t> translation_model::resync_releases(const code_set* keyboard,
                                                         const code_set* spared) const
{
    // Without a keyboard state nothing is taken off for it, so each noted code that is not spared
    // is released. With 30, 42 and 103 noted, 42 down on the keyboard and 103 spared, only 30 is
    // returned.
    code_set released = noted_down;
    if (keyboard != nullptr)
        released &= ~*keyboard;
    if (spared != nullptr)
        released &= ~*spared;
    std::vector<uint16_t> codes;
    for (size_t code = 0; code < released.size(); ++code)
        if (released.test(code))
            codes.push_back(static_cast<uint16_t>(code));
    return codes;
}

void translation_model::resync(const code_set* keyboard, const code_set* spared)
{
    // A spared code that was down stays down even if the keyboard's state lacks it. noted_down is
    // not touched, as the releases have gone through key() before.
    const code_set held_spared = spared != nullptr ? *spared & keyboard_down : code_set{};
    keyboard_down = (keyboard != nullptr ? *keyboard : code_set{}) | held_spared;
}

model_action translation_model::action_of(uint16_t code) const
{
    // The note comes before the mode, so a key pressed as BTN_RIGHT is released as BTN_RIGHT
    // though mouse mode ended in between.
    const auto noted = pressed_as.find(code);
    if (noted != pressed_as.end())
        return noted->second;
    if (mouse_mode != 1)
        return sent_as(code);
    const auto binding = bound.find(code);
    return binding != bound.end() ? binding->second : built_in(code);
}

// Follows the branches of key() without changing anything, so a new case there needs its
// counterpart here.
std::vector<report_kind> translation_model::reports_of(uint16_t code, int32_t value) const
{
    std::vector<report_kind> reports;
    if (leaves_mouse_mode(code, value) && drag_latched)
        reports.push_back(report_kind::key);
    if (code == toggle) {
        if (toggle == KEY_OPTION)
            reports.push_back(report_kind::key);
        return reports;
    }
    if (code == hold && hold != 0)
        return reports;
    if (code > KEY_MAX) {
        reports.push_back(report_kind::key);
        return reports;
    }
    const model_action a = action_of(code);
    switch (a.what) {
    case model_action::kind::key: reports.push_back(report_kind::key); break;
    case model_action::kind::slow: break;
    case model_action::kind::drag:
        if (value == 1 && (drag_latched || mouse_mode == 1))
            reports.push_back(report_kind::key);
        break;
    case model_action::kind::double_click:
        if (value == 1)
            reports.insert(reports.end(), 4, report_kind::key);
        break;
    case model_action::kind::scroll:
        if (value != 0)
            reports.push_back(report_kind::scroll);
        break;
    case model_action::kind::motion: {
        // A release moves only the directions that no other key pressed on
        // them holds.
        int32_t others = 0;
        // `code` itself is left out because key() will have erased its note by the time
        // motion_held() is called for the release.
        for (const auto& [other, as] : pressed_as)
            if (other != code && as.what == model_action::kind::motion)
                others |= as.direction;
        if (value != 0 || (a.direction & ~others) != 0)
            reports.push_back(report_kind::motion);
        break;
    }
    }
    return reports;
}

bool translation_model::leaves_mouse_mode(uint16_t code, int32_t value) const
{
    if (mouse_mode != 1)
        return false;
    if (code == toggle && value == 1)
        return true;
    // A saved mode of 1 keeps mouse mode on, and -1 means there is no hold to end, so only 0
    // leaves.
    return hold != 0 && code == hold && value == 0 && mode_before_hold == 0;
}

void translation_model::set_mode(int32_t mode, std::vector<record>& r)
{
    if (mode == 0 && drag_latched) {
        push_key_report(r, BTN_LEFT, 0);
        drag_latched = false;
    }
    mouse_mode = mode;
}

bool translation_model::scroll_held(const model_action& action) const
{
    for (const auto& [code, as] : pressed_as)
        if (as == action)
            return true;
    return false;
}

int32_t translation_model::motion_held() const
{
    int32_t held = 0;
    for (const auto& [code, as] : pressed_as)
        if (as.what == model_action::kind::motion)
            held |= as.direction;
    return held;
}

bool translation_model::slow_held() const
{
    // Read from the notes, not the mode, so a slow key keeps its effect until its release even if
    // mouse mode ends.
    for (const auto& [code, as] : pressed_as)
        if (as.what == model_action::kind::slow)
            return true;
    return false;
}
