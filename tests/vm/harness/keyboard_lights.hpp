#pragma once
// The LED records that a keyboard made through uinput gets: every change of
// one of its LEDs that reaches it, from whichever handle, is queued for the
// uinput handle that made it (uinput_dev_event), stamped on the monotonic
// clock, with no SYN_REPORT; the kernel drops a write that changes nothing
// before it gets there. The ring has 16 slots and no test for a full one
// (15 unread records fit; a 16th makes it read as empty), so a case reads
// as it goes. Shared by every keyboard
// the harnesses make, on a handle opened read-write.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/deadline.hpp"

namespace vm {

struct light_record {
    int code;
    int value;
    std::int64_t time_us; // comparable with now_us()
};

// "LED_CAPSL 1 at +1234 us" for each, times from `since_us`; "none".
std::string describe_lights(const std::vector<light_record>& lights, std::int64_t since_us);

// The next LED record on the uinput handle `fd`, or nothing by the deadline;
// throws a failure naming `keyboard` when the handle cannot be read.
std::optional<light_record> next_light(int fd, const std::string& keyboard, deadline end);

// Every LED record up to the first that sets `code` to `value`; throws a
// failure naming what came when none does by the deadline.
std::vector<light_record> lights_until(int fd, const std::string& keyboard, int code, int value,
                                       deadline end);

// Every LED record that comes before the deadline.
std::vector<light_record> lights_by(int fd, const std::string& keyboard, deadline end);

// The LEDs lit on the evdev node `event` ("event5"), as any reader asks for
// them (EVIOCGLED), which a grab does not stop.
std::vector<int> lit_leds(const std::string& event);

} // namespace vm
