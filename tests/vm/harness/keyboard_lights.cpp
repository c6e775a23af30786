/*
 * Reads LED changes back from a uinput handle, one input_event per read. next_light does the
 * waiting and filtering; lights_until and lights_by loop over it with one shared deadline, so many
 * records do not stretch the total wait. describe_lights words the collected records for a
 * failure. lit_leds takes another route and asks the evdev node for its current LED state.
 */
#include "harness/keyboard_lights.hpp"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/names.hpp"
#include "harness/failure.hpp"
#include "harness/input_nodes.hpp"

namespace vm {

std::string describe_lights(const std::vector<light_record>& lights, std::int64_t since_us)
{
    std::string out;
    for (const light_record& light : lights)
        out += (out.empty() ? "" : ", ") + led_name(light.code) + " " +
               std::to_string(light.value) + " at +" + std::to_string(light.time_us - since_us) +
               " us";
    return out.empty() ? "none" : out;
}

std::optional<light_record> next_light(int fd, const std::string& keyboard, deadline end)
{
    for (;;) {
        pollfd watch{fd, POLLIN, 0};
        // Worked out again on each pass, so an interrupted wait or a skipped record does not
        // extend the deadline.
        const timespec left = remaining(end);
        const int ready = ppoll(&watch, 1, &left, nullptr);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        input_event event{};
        if (read(fd, &event, sizeof event) != static_cast<ssize_t>(sizeof event))
            throw failure("reading the LEDs of " + keyboard + ": " + std::strerror(errno));
        // Records of other types are consumed and the wait goes on. The time is joined into
        // microseconds: 12 s and 345 us give 12000345.
        if (event.type == EV_LED)
            return light_record{event.code, event.value,
                                std::int64_t{event.input_event_sec} * 1000000 +
                                    event.input_event_usec};
    }
}

std::vector<light_record> lights_until(int fd, const std::string& keyboard, int code, int value,
                                       deadline end)
{
    const std::int64_t since = now_us();
    std::vector<light_record> got;
    while (auto light = next_light(fd, keyboard, end)) {
        got.push_back(*light);
        if (light->code == code && light->value == value)
            return got;
    }
    throw failure(keyboard + " never got " + led_name(code) + " " + std::to_string(value) +
                  "; it got " + describe_lights(got, since));
}

std::vector<light_record> lights_by(int fd, const std::string& keyboard, deadline end)
{
    std::vector<light_record> got;
    while (auto light = next_light(fd, keyboard, end))
        got.push_back(*light);
    return got;
}

std::vector<int> lit_leds(const std::string& event)
{
    const int fd = open_event_device(event, O_RDONLY | O_NONBLOCK);
    // Rounds LED_MAX + 1 bits up to whole bytes: with LED_MAX 15, 23 / 8 gives 2.
    unsigned char bits[(LED_MAX + 8) / 8] = {};
    const int result = ioctl(fd, EVIOCGLED(sizeof bits), bits);
    // Closed before the result is checked, so the throw below does not leak the handle.
    close(fd);
    if (result < 0)
        throw failure("EVIOCGLED on " + event + " failed");
    std::vector<int> lit;
    // Code 10, for example, is bit 2 of byte 1.
    for (int code = 0; code <= LED_MAX; ++code)
        if (bits[code / 8] & (1u << (code % 8)))
            lit.push_back(code);
    return lit;
}

} // namespace vm
