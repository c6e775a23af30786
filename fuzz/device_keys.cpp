#include "device_keys.hpp"

#include "common/names.hpp"

#include <algorithm>
#include <linux/input.h>
#include <optional>

namespace {

struct arrow_bit {
    uint16_t code;
    int32_t bit;
};

constexpr arrow_bit arrow_bits[] = {
    {KEY_UP, 1},
    {KEY_DOWN, 2},
    {KEY_LEFT, 4},
    {KEY_RIGHT, 8},
};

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

void device_keys::apply(uint16_t code, int32_t value, bool noted, const std::vector<record>& sent)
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
        // The daemon notes only 1 and 2 as down (see press::odd).
        if (value == 1 || value == 2)
            arrow_owed_.set(code);
        return;
    }
    // A release becomes what the key's press became, whatever the mode, so
    // it lets go of what that press put down, as the records show, and an
    // arrow pressed as motion is let off its bit. Records of a key whose
    // press was never seen (as for a key held since before start) follow
    // the mode in force: a button, F1/F5 or an arrow's key they kept down
    // in one mode stays down when the key is released in the other. That
    // is the translator's rule, not a lost release: only such a press is
    // let go here, one whose key is not what this release sends.
    arrow_owed_.reset(code);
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
                                     const code_set* spared, int32_t held_directions) const
{
    for (const press& p : presses_) {
        // A code that the daemon never noted down is one no resync can
        // release: the daemon's notes follow only 1 and 2.
        if (!p.odd && is_up(p.source, keyboard, spared))
            violation(step, "%s is down on the device, pressed by %s, which the keyboard has up",
                      key_name(p.key).c_str(), key_name(p.source).c_str());
    }
    for (const arrow_bit& a : arrow_bits) {
        if ((held_directions & a.bit) != 0 && arrow_owed_.test(a.code) &&
            is_up(a.code, keyboard, spared))
            violation(step, "the bit of %s is set, which the keyboard has up",
                      key_name(a.code).c_str());
    }
}
