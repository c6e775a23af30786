#include "translation_model.hpp"

#include <linux/input.h>

namespace {

struct arrow {
    uint16_t code;
    int32_t bit;
    bool horizontal;
    int32_t sign;
};

constexpr arrow arrows[] = {
    {KEY_UP, 1, false, -1},
    {KEY_DOWN, 2, false, +1},
    {KEY_LEFT, 4, true, -1},
    {KEY_RIGHT, 8, true, +1},
};

const arrow* find_arrow(uint16_t code)
{
    for (const arrow& a : arrows)
        if (a.code == code)
            return &a;
    return nullptr;
}

uint16_t mouse_mode_code(uint16_t code)
{
    switch (code) {
    case KEY_STOPCD: return BTN_LEFT;
    case KEY_END: return BTN_RIGHT;
    case KEY_PLAYCD: return BTN_MIDDLE;
    case KEY_PAGEUP: return KEY_F1;
    case KEY_PAGEDOWN: return KEY_F5;
    default: return code;
    }
}

} // namespace

std::vector<record> translation_model::key(uint16_t code, int32_t value)
{
    if (code <= KEY_MAX) {
        if (value == 1 || value == 2)
            noted_down.set(code);
        else if (value == 0)
            noted_down.reset(code);
    }
    if (code == KEY_LEFTCTRL) {
        left_ctrl_down = value == 1;
    } else if (code == KEY_OPTION && value == 1) {
        if (left_ctrl_down) {
            quit_requested = 1;
            mouse_mode = 0;
        } else {
            mouse_mode = 1 - mouse_mode;
        }
    }

    // The toggle is itself in both modes and needs no note.
    const std::optional<uint16_t> sent = code == KEY_OPTION ? code : sends(code);
    if (value == 1 && code <= KEY_MAX && code != KEY_OPTION)
        pressed_as.try_emplace(code, sent);
    else if (value == 0)
        pressed_as.erase(code);

    std::vector<record> r;
    r.reserve(3);
    const arrow* a = find_arrow(code);
    if (!sent) {
        if (value == 1)
            held_directions |= a->bit;
        else
            held_directions &= ~a->bit;
        (a->horizontal ? step_x : step_y) = value != 0 ? a->sign * speed : 0;
        accel_counter = at_rest() ? 0 : accel_counter + 1;
        r.push_back(rel(REL_Y, step_y * accel_multiplier()));
        r.push_back(rel(REL_X, step_x * accel_multiplier()));
    } else {
        r.push_back(::key(*sent, value));
    }
    r.push_back(syn());
    return r;
}

std::vector<record> translation_model::tick()
{
    std::vector<record> r;
    r.reserve(3);
    if (held_directions == 0)
        return r;
    // Opposite arrows together: down and right win.
    if (held_directions & 2)
        step_y = speed;
    else if (held_directions & 1)
        step_y = -speed;
    if (held_directions & 8)
        step_x = speed;
    else if (held_directions & 4)
        step_x = -speed;
    ++accel_counter;
    r.push_back(rel(REL_Y, step_y * accel_multiplier()));
    r.push_back(rel(REL_X, step_x * accel_multiplier()));
    r.push_back(syn());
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

std::optional<uint16_t> translation_model::sends(uint16_t code) const
{
    const auto noted = pressed_as.find(code);
    if (noted != pressed_as.end())
        return noted->second;
    if (mouse_mode != 1)
        return code;
    if (find_arrow(code) != nullptr)
        return std::nullopt;
    return mouse_mode_code(code);
}
