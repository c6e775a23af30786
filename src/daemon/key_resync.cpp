#include "key_resync.hpp"

#include "../translate/key_translator.hpp"

#include <sys/ioctl.h>

namespace {

// The codes this process has handed to handle_key as down and not yet as
// up: the daemon's view of the keyboard. Static, zero before main runs.
key_set keys_down;

unsigned long bit_of(unsigned code)
{
    return 1UL << (code % key_set::word_bits);
}

void key_set_remove(key_set& keys, unsigned code)
{
    keys.words[code / key_set::word_bits] &= ~bit_of(code);
}

} // namespace

bool key_set_has(const key_set& keys, unsigned code)
{
    return code <= KEY_MAX && (keys.words[code / key_set::word_bits] & bit_of(code)) != 0;
}

void key_set_add(key_set& keys, unsigned code)
{
    if (code <= KEY_MAX)
        keys.words[code / key_set::word_bits] |= bit_of(code);
}

void forward_key(input_event event)
{
    if (event.code <= KEY_MAX) {
        if (event.value == 1 || event.value == 2)
            key_set_add(keys_down, event.code);
        else if (event.value == 0)
            key_set_remove(keys_down, event.code);
    }
    handle_key(event);
}

void release_keys_up(const key_set* keyboard, const key_set* spared)
{
    for (unsigned code = 0; code <= KEY_MAX; ++code) {
        if (!key_set_has(keys_down, code))
            continue;
        if (keyboard != nullptr && key_set_has(*keyboard, code))
            continue;
        if (spared != nullptr && key_set_has(*spared, code))
            continue;
        input_event release{};
        release.type = EV_KEY;
        release.code = static_cast<__u16>(code);
        release.value = 0;
        forward_key(release);
    }
}

bool read_key_state(int keyboard_fd, key_set& keyboard)
{
    // The kernel copies the key state and, under the same lock, drops every
    // EV_KEY record still queued for this handle, with the reports that
    // leaves empty (evdev_handle_get_val, __evdev_flush_queue). The state
    // is thus what this handle would know after reading its whole queue:
    // a release dropped there is a code the state has up, handed on by the
    // resync; a press dropped there is lost, as are those of the gap. The
    // records already read are older than the state and included in it.
    key_set read_now{};
    if (ioctl(keyboard_fd, EVIOCGKEY(sizeof read_now.words), read_now.words) < 0)
        return false;
    keyboard = read_now;
    return true;
}

void forget_keys_down()
{
    keys_down = key_set{};
}
