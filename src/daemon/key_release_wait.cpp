#include "key_release_wait.hpp"

#include <ctime>
#include <linux/input.h>
#include <sys/ioctl.h>

namespace {

constexpr int poll_interval_ms = 10;
constexpr int max_wait_ms = 2000;

// 1 when a key is down, 0 when none is, -1 when the state cannot be read.
// Reading the state also drops the key events queued on this handle, which
// is what start-up wants: until the grab every other reader of the keyboard
// gets them too, so forwarding them afterwards would type them twice.
int any_key_down(int keyboard_fd)
{
    unsigned char key_state[KEY_MAX / 8 + 1] = {};
    if (ioctl(keyboard_fd, EVIOCGKEY(sizeof key_state), key_state) < 0)
        return -1;
    for (const unsigned char byte : key_state) {
        if (byte != 0)
            return 1;
    }
    return 0;
}

} // namespace

void wait_for_keys_released(int keyboard_fd)
{
    const timespec pause{0, poll_interval_ms * 1000000L};
    for (int waited_ms = 0; waited_ms < max_wait_ms; waited_ms += poll_interval_ms) {
        if (any_key_down(keyboard_fd) != 1)
            return;
        nanosleep(&pause, nullptr);
    }
}
