#include "daemon/lights.hpp"

#include "daemon/emulator_records.hpp"

#include <cerrno>
#include <cstddef>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// uinput_dev_event (drivers/input/misc/uinput.c) queues each event that the
// input core hands the device, for the process that made it, in a ring of
// UINPUT_BUFFER_SIZE (16) slots with no test for a full ring: 15 unread
// records fit, a 16th makes the ring read as empty, and each one after it
// leaves only the newest beyond that. input_get_disposition hands it an LED
// record only where the value changes, and no SYN_REPORT. A read takes as
// many records as its buffer holds, so a buffer of 16 empties the ring.
constexpr size_t ring_records = 16;

static_assert(LED_MAX < 32, "an LED set is one 32-bit word");

input_event led_record(uint16_t type, uint16_t code, int32_t value)
{
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

} // namespace

uint32_t read_keyboard_leds(int keyboard_fd)
{
    // The kernel copies the bits as unsigned long words (handle_eviocgbit);
    // a handle that is not an evdev node refuses the request.
    unsigned long words[1] = {};
    ioctl(keyboard_fd, EVIOCGBIT(EV_LED, sizeof words), words);
    return static_cast<uint32_t>(words[0]);
}

bool pass_lights(int keyboard_fd)
{
    input_event given[ring_records];
    const ssize_t bytes = read(emulator_state.uinput_fd, given, sizeof given);
    if (bytes <= 0)
        return bytes < 0 && errno == EINTR;

    uint32_t changed = 0;
    uint32_t lit = 0;
    const size_t count = static_cast<size_t>(bytes) / sizeof(input_event);
    for (size_t i = 0; i < count; ++i) {
        const input_event& event = given[i];
        if (event.type != EV_LED || event.code > LED_MAX ||
            (emulator_state.device_leds & led_bit(event.code)) == 0)
            continue;
        changed |= led_bit(event.code);
        if (event.value != 0)
            lit |= led_bit(event.code);
        else
            lit &= ~led_bit(event.code);
    }
    if (changed == 0)
        return true;

    input_event report[LED_MAX + 2];
    size_t length = 0;
    for (uint16_t code = 0; code <= LED_MAX; ++code) {
        if ((changed & led_bit(code)) != 0)
            report[length++] = led_record(EV_LED, code, (lit & led_bit(code)) != 0 ? 1 : 0);
    }
    report[length++] = led_record(EV_SYN, SYN_REPORT, 0);
    [[maybe_unused]] const ssize_t written = write(keyboard_fd, report, length * sizeof report[0]);
    return true;
}

void show_mouse_mode(int keyboard_fd)
{
    const int32_t led = emulator_settings.mode_led;
    const int32_t mode = emulator_state.mouse_mode != 0 ? 1 : 0;
    if (led < 0 || emulator_state.mode_shown == mode)
        return;
    emulator_state.mode_shown = mode;
    const input_event report[] = {led_record(EV_LED, static_cast<uint16_t>(led), mode),
                                  led_record(EV_SYN, SYN_REPORT, 0)};
    [[maybe_unused]] const ssize_t written = write(keyboard_fd, report, sizeof report);
}
