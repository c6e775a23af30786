#pragma once
// Every input device the kernel registers while a watch is open, as the
// kernel's uevents announce them: a device that a program makes and removes
// again before it exits leaves nothing in /sys or /proc to find afterwards,
// but its "add" event was broadcast the moment it came.

#include <string>
#include <vector>

namespace vm {

class device_watch {
public:
    // Joins the kernel's uevent broadcast (NETLINK_KOBJECT_UEVENT); throws a
    // failure when the kernel refuses it.
    device_watch();
    ~device_watch();
    device_watch(const device_watch&) = delete;
    device_watch& operator=(const device_watch&) = delete;

    // The names of the input devices added since the watch began or since
    // the last call, in the order they came. The kernel sends the event
    // inside the registration, so a device registered by a process that has
    // ended is in it. Throws a failure when the kernel dropped events for
    // the watch (ENOBUFS), since a name may be among them.
    std::vector<std::string> added_input_devices();

private:
    int fd_;
};

} // namespace vm
