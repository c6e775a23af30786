#pragma once

// What is down on the virtual device, as the kernel would keep it from the
// records the daemon sent, and which keyboard code pressed each key there:
// the account a resync is checked against. Kept from what was sent, not
// from the daemon's own notes, so that a release the resync leaves out
// shows here.

#include "translation_model.hpp"
#include "violation.hpp"

#include <vector>

class device_keys {
public:
    // The records that one key record of `code` with `value` made the
    // daemon send; `noted`: they went out as what the key's press became
    // (the press itself, or a record while it was noted); `became`: what
    // the model had the record become, before it.
    void apply(uint16_t code, int32_t value, bool noted, const model_action& became,
               const std::vector<record>& sent);

    // With `keyboard` (null: the state could not be read) and `spared`, as
    // after a resync: no key is down on the device from a code that the
    // keyboard has up and that is not spared, and no bit in
    // `held_directions` or `held_scroll` is set unless a key pressed on its
    // direction is still down or spared. With an empty `keyboard`, every
    // key up: nothing is down on the device and no direction is held. With
    // `drag_latched` the left button may be down.
    void check_nothing_left(const step_label& step, const code_set* keyboard,
                            const code_set* spared, int32_t held_directions, int32_t held_scroll,
                            bool drag_latched) const;

private:
    struct press {
        uint16_t key;    // on the device
        uint16_t source; // the keyboard's code
        // Only values other than 0, 1 and 2 pressed it: the kernel takes any
        // of them as a press, the daemon notes only 1 and 2 as down.
        bool odd;
        // Only records of a key whose press the translator had not noted
        // kept it down: they follow the mode in force, and so may the
        // key's release.
        bool by_mode;
    };

    void release_key(uint16_t key);
    void add_press(uint16_t key, uint16_t source, bool odd, bool by_mode);

    // The presses of keys that are down on the device.
    std::vector<press> presses_;
    // The keys pressed (1) on each motion direction (both of a diagonal's)
    // and each wheel direction (index 4 + direction), up to their release:
    // a direction's
    // bit is theirs to hold, and once they are all up the daemon's to
    // clear.
    code_set direction_holders_[8];
};
