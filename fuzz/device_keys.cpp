#include "device_keys.hpp"

#include "common/names.hpp"

#include <algorithm>
#include <linux/input.h>
#include <optional>

namespace {

constexpr const char* direction_names[] = {"up", "down", "left", "right"};
constexpr size_t directions = 4;

bool is_up(uint16_t code, const code_set* keyboard, const code_set* spared)
{
    const bool up = keyboard == nullptr || !keyboard->test(code);
    return up && (spared == nullptr || !spared->test(code));
}

} // namespace

void device_keys::release_key(uint16_t key)
{
    std::erase_if(presses_, [key](const press& p) { return p.key == key; });
}

void device_keys::add_press(uint16_t key, uint16_t source, bool odd, bool by_mode)
{
    for (press& p : presses_) {
        if (p.key == key && p.source == source) {
            p.odd = p.odd && odd;
            p.by_mode = p.by_mode && by_mode;
            return;
        }
    }
    presses_.push_back({key, source, odd, by_mode});
}

void device_keys::apply(uint16_t code, int32_t value, bool noted, const model_action& became,
                        const std::vector<record>& sent)
{
    if (code > KEY_MAX)
        return;
    for (const record& r : sent) {
        if (r.type != EV_KEY || r.code > KEY_MAX)
            continue;
        const bool down = std::any_of(presses_.begin(), presses_.end(),
                                      [&r](const press& p) { return p.key == r.code; });
        // The kernel's rule for a key's state: 0 releases, 2 (an
        // autorepeat) changes nothing, any other value presses.
        if (r.value == 0)
            release_key(r.code);
        else if (r.value != 2)
            add_press(r.code, code, r.value != 1, !noted);
        else if (down)
            add_press(r.code, code, false, !noted);
    }
    if (value != 0) {
        if ((value == 1 || value == 2) && became.what == model_action::kind::scroll)
            direction_holders_[directions + static_cast<size_t>(became.direction)].set(code);
        if ((value == 1 || value == 2) && became.what == model_action::kind::motion) {
            for (size_t direction = 0; direction < directions; ++direction)
                if ((became.direction & 1 << direction) != 0)
                    direction_holders_[direction].set(code);
        }
        return;
    }
    // A release becomes what the key's press became, whatever the mode, so
    // it lets go of what that press put down, as the records show, and a
    // key pressed on a direction no longer holds it. Records of a key whose
    // press was never seen (as for a key held since before start) follow
    // the mode in force: a button or a bound key they kept down in one
    // mode stays down when the key is released in the other. That is the
    // translator's rule, not a lost release: only such a press is let go
    // here, one whose key is not what this release sends.
    for (code_set& holders : direction_holders_)
        holders.reset(code);
    std::optional<uint16_t> sends;
    for (const record& r : sent) {
        if (r.type == EV_KEY)
            sends = r.code;
    }
    std::erase_if(presses_, [code, &sends](const press& p) {
        return p.source == code && p.by_mode && (!sends || *sends != p.key);
    });
}

void device_keys::check_nothing_left(const step_label& step, const code_set* keyboard,
                                     const code_set* spared, int32_t held_directions,
                                     int32_t held_scroll, bool drag_latched) const
{
    for (const press& p : presses_) {
        // A code that the daemon never noted down is one no resync can
        // release: the daemon's notes follow only 1 and 2. A latched drag
        // holds the left button past its key's release, up to the next drag
        // press, a left-button release or the end of mouse mode.
        if (drag_latched && p.key == BTN_LEFT)
            continue;
        if (!p.odd && is_up(p.source, keyboard, spared))
            violation(step, "%s is down on the device, pressed by %s, which the keyboard has up",
                      key_name(p.key).c_str(), key_name(p.source).c_str());
    }
    for (size_t i = 0; i < 2 * directions; ++i) {
        const int32_t held = i < directions ? held_directions : held_scroll;
        const size_t direction = i % directions;
        if ((held & 1 << direction) == 0)
            continue;
        const code_set& holders = direction_holders_[i];
        bool holder_down = false;
        for (size_t code = 0; code < holders.size() && !holder_down; ++code)
            holder_down =
                holders.test(code) && !is_up(static_cast<uint16_t>(code), keyboard, spared);
        if (!holder_down)
            violation(step, "%s %s is held, and every key pressed on it is up",
                      i < directions ? "motion" : "wheel", direction_names[direction]);
    }
}
