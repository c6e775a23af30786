#include "translation_model.hpp"

#include <linux/input.h>

namespace {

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
    return {model_action::kind::motion, 0, direction};
}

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
    case bound_action::self: return sent_as(b.key);
    case bound_action::key: return sent_as(b.target);
    }
    return sent_as(b.key);
}

// One notch of `direction`: up and right are positive.
void push_notch(std::vector<record>& r, int direction)
{
    const int32_t sign = direction == up || direction == right ? 1 : -1;
    r.push_back(rel(horizontal(direction) ? REL_HWHEEL : REL_WHEEL, sign));
    r.push_back(
        rel(horizontal(direction) ? REL_HWHEEL_HI_RES : REL_WHEEL_HI_RES, sign * hi_res_notch));
}

} // namespace

translation_model::translation_model(const session_setup& setup) : toggle(setup.toggle)
{
    for (size_t i = 0; i < setup.count; ++i) {
        const setup_binding& b = setup.bindings[i];
        if (b.made)
            bound.insert_or_assign(b.key, bound_as(b));
    }
}

std::vector<record> translation_model::key(uint16_t code, int32_t value)
{
    if (code <= KEY_MAX) {
        if (value == 1 || value == 2)
            noted_down.set(code);
        else if (value == 0)
            noted_down.reset(code);
        keyboard_down.set(code, value != 0);
    }
    if (code == KEY_LEFTCTRL) {
        left_ctrl_down = value == 1;
    } else if (code == toggle && value == 1) {
        if (left_ctrl_down) {
            quit_requested = 1;
            mouse_mode = 0;
        } else {
            mouse_mode = 1 - mouse_mode;
        }
    }

    std::vector<record> r;
    r.reserve(3);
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

    const model_action a = action_of(code);
    const bool seen = pressed_as.contains(code);
    if ((value == 1 || value == 2) && !seen && code != KEY_RESERVED)
        pressed_as.emplace(code, a);
    else if (value == 0)
        pressed_as.erase(code);
    const bool unseen = !pressed_as.contains(code);

    if (a.what == model_action::kind::key) {
        r.push_back(::key(a.code, value));
        r.push_back(syn());
        return r;
    }
    // A direction goes on while any key pressed on it is down.
    if (value == 0 && direction_held(a))
        return r;
    const int32_t bit = bit_of(a.direction);
    if (a.what == model_action::kind::scroll) {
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

    if (value == 1)
        held_directions |= bit;
    else
        held_directions &= ~bit;
    const int32_t sign = a.direction == up || a.direction == left ? -1 : 1;
    const int32_t axis = horizontal(a.direction) ? 1 : 2;
    int32_t& step = horizontal(a.direction) ? step_x : step_y;
    step = value != 0 ? sign * speed : 0;
    if (step == 0)
        unseen_steps &= ~axis;
    else if (unseen)
        unseen_steps |= axis;
    accel_counter = at_rest() ? 0 : accel_counter + 1;
    r.push_back(rel(REL_Y, step_y * accel_multiplier()));
    r.push_back(rel(REL_X, step_x * accel_multiplier()));
    r.push_back(syn());
    return r;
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
        ++accel_counter;
        r.push_back(rel(REL_Y, step_y * accel_multiplier()));
        r.push_back(rel(REL_X, step_x * accel_multiplier()));
        r.push_back(syn());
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
    const code_set held_spared = spared != nullptr ? *spared & keyboard_down : code_set{};
    keyboard_down = (keyboard != nullptr ? *keyboard : code_set{}) | held_spared;
}

model_action translation_model::action_of(uint16_t code) const
{
    const auto noted = pressed_as.find(code);
    if (noted != pressed_as.end())
        return noted->second;
    if (mouse_mode != 1)
        return sent_as(code);
    const auto binding = bound.find(code);
    return binding != bound.end() ? binding->second : built_in(code);
}

report_kind translation_model::report_of(uint16_t code, int32_t value) const
{
    if (code == toggle)
        return toggle == KEY_OPTION ? report_kind::key : report_kind::none;
    if (code > KEY_MAX)
        return report_kind::key;
    const model_action a = action_of(code);
    switch (a.what) {
    case model_action::kind::key: return report_kind::key;
    case model_action::kind::scroll: return value != 0 ? report_kind::scroll : report_kind::none;
    case model_action::kind::motion: break;
    }
    if (value != 0)
        return report_kind::motion;
    // Released while another key pressed on the same direction holds it.
    for (const auto& [other, as] : pressed_as)
        if (other != code && as == a)
            return report_kind::none;
    return report_kind::motion;
}

bool translation_model::direction_held(const model_action& action) const
{
    for (const auto& [code, as] : pressed_as)
        if (as == action)
            return true;
    return false;
}
