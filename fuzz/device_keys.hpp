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
    // daemon send, under `mode`, the mouse mode after that record.
    void apply(uint16_t code, int32_t value, int32_t mode, const std::vector<record>& sent);

    // After a resync with `keyboard` (null: the state could not be read) and
    // `spared`: no key is down on the device from a code that the keyboard
    // has up and that is not spared, and no arrow bit in `held_directions`
    // is set by such an arrow.
    void check_nothing_left(const step_label& step, const code_set* keyboard,
                            const code_set* spared, int32_t held_directions) const;

private:
    struct press {
        uint16_t key;    // on the device
        uint16_t source; // the keyboard's code
        // Only values other than 0, 1 and 2 pressed it: the kernel takes any
        // of them as a press, the daemon notes only 1 and 2 as down.
        bool odd;
    };

    void release_key(uint16_t key);
    void add_press(uint16_t key, uint16_t source, bool odd);

    // The presses of keys that are down on the device.
    std::vector<press> presses_;
    // Arrows with a record of 1 or 2 since their last release in normal
    // mode: a bit set for one of them is the daemon's to clear.
    code_set arrow_owed_;
};
