#include "left_behind.hpp"

#include <fcntl.h>

#include "daemon_fixture.hpp"
#include "event_reader.hpp"
#include "input_nodes.hpp"

namespace vm {

void expect_nothing_left(source_keyboard& keyboard)
{
    if (!wait_until_gone(daemon_device_name, after(reply_limit)))
        throw failure("a device \"" + daemon_device_name + "\" is still there (" +
                      find_event_device(daemon_device_name) + ")");
    // A device the kernel failed to give an evdev node would show only here.
    if (const int count = listed_devices(daemon_device_name); count != 0)
        throw failure("/proc/bus/input/devices still lists " + std::to_string(count) + " \"" +
                      daemon_device_name + "\"");

    // A grab still held anywhere would keep the tap from this reader.
    event_reader other(open_event_device(keyboard.event(), O_RDONLY | O_NONBLOCK));
    // The kernel hands the tap, one packet, to every reader inside the write.
    keyboard.tap(KEY_K);
    const auto seen = other.take_ready();
    const report tap{key(KEY_K, 1), key(KEY_K, 0)};
    if (seen.size() != 1 || seen.front().records != tap)
        throw failure("the source keyboard is not free: a new reader got " +
                      describe(untimed({seen.begin(), seen.end()})) + " for a tap of KEY_K");
}

} // namespace vm
