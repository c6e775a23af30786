#include "daemon/event_loop.hpp"

#include "base/message.hpp"
#include "daemon/emulator_records.hpp"
#include "daemon/lights.hpp"
#include "translate/pointer_motion.hpp"

#include <cerrno>
#include <linux/input.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

// 64 records: 1024 bytes where input_event is 16 bytes, more on 64-bit.
constexpr int batch_records = 64;

enum class woken { keyboard, lights, timed_out, interrupted, failed };

// Waits until the keyboard or the lights handle (-1: none) can be read, at
// most `limit_us` microseconds where that is not 0. The lights come first:
// their read is short and empties what they hold.
woken wait_for_input(int keyboard_fd, int lights_fd, int32_t limit_us)
{
    // select may change both the set and the limit, so each wait builds them
    // afresh and is given the whole interval. Linux takes 1000000 in the
    // microseconds field as one second.
    timeval limit{};
    limit.tv_usec = limit_us;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(keyboard_fd, &readable);
    if (lights_fd >= 0)
        FD_SET(lights_fd, &readable);
    const int highest = lights_fd > keyboard_fd ? lights_fd : keyboard_fd;

    const int result =
        select(highest + 1, &readable, nullptr, nullptr, limit_us != 0 ? &limit : nullptr);
    if (result < 0)
        return errno == EINTR ? woken::interrupted : woken::failed;
    if (result == 0)
        return woken::timed_out;
    if (lights_fd >= 0 && FD_ISSET(lights_fd, &readable))
        return woken::lights;
    return woken::keyboard;
}

} // namespace

int run_event_loop(int keyboard_fd, key_state_reader read_state)
{
    input_event batch[batch_records];
    // Without LEDs on the device nothing comes back on the uinput handle,
    // and normal mode blocks in the read alone.
    const int uinput_fd = emulator_state.uinput_fd;
    int lights_fd = emulator_state.device_leds != 0 && uinput_fd < FD_SETSIZE ? uinput_fd : -1;
    show_mouse_mode(keyboard_fd);

    while (emulator_state.quit_requested == 0) {
        // In mouse mode the wait doubles as the repeat timer: a whole
        // interval without input is one more step of what is held.
        const bool timed = emulator_state.mouse_mode != 0;
        if (timed || lights_fd >= 0) {
            switch (wait_for_input(keyboard_fd, lights_fd,
                                   timed ? emulator_settings.repeat_interval_us : 0)) {
            case woken::failed: report_failure("Keyboard wait failed: ", errno); return 1;
            case woken::interrupted: continue;
            case woken::timed_out: repeat_tick(); continue;
            case woken::lights:
                if (!pass_lights(keyboard_fd))
                    lights_fd = -1;
                continue;
            case woken::keyboard: break;
            }
        }

        const ssize_t bytes = read(keyboard_fd, batch, sizeof batch);
        if (bytes < 0 && errno == EINTR)
            continue;
        // A keyboard that has gone away reads as an error or, on a pipe or
        // socket, as end of file; either way no key will come again.
        if (bytes <= 0) {
            report_failure("Keyboard read failed: ", bytes < 0 ? errno : 0);
            return 1;
        }

        // A partial record at the end is ignored.
        keyboard_read current{keyboard_fd, read_state, batch,
                              static_cast<size_t>(bytes) / sizeof(input_event)};
        for (size_t index = 0; index < current.count; ++index)
            take_keyboard_record(current, index);
        end_keyboard_read(current);
        show_mouse_mode(keyboard_fd);
    }
    return 0;
}
