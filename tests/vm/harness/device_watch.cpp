#include "harness/device_watch.hpp"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "harness/failure.hpp"

namespace vm {
namespace {

// The kernel's own uevents, as against the ones udev sends on again.
constexpr unsigned kernel_uevent_group = 1;

// A uevent is "ACTION@DEVPATH" and then "KEY=VALUE" fields, each ended by a
// NUL. An input device's fields hold NAME="..." (input_dev_uevent in
// drivers/input/input.c); its evdev node's are of the input subsystem too,
// without a NAME.
std::string added_input_name(const char* message, std::size_t length)
{
    bool add = false;
    bool input = false;
    std::string name;
    for (std::size_t at = 0; at < length;) {
        const std::string field(message + at, strnlen(message + at, length - at));
        at += field.size() + 1;
        if (field == "ACTION=add")
            add = true;
        else if (field == "SUBSYSTEM=input")
            input = true;
        else if (field.rfind("NAME=", 0) == 0)
            name = field.substr(5);
    }
    if (!add || !input || name.size() < 2)
        return "";
    // The kernel quotes the name.
    return name.substr(1, name.size() - 2);
}

} // namespace

device_watch::device_watch()
    : fd_(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT))
{
    if (fd_ < 0)
        throw failure(std::string("uevent socket: ") + std::strerror(errno));
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kernel_uevent_group;
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(fd_);
        throw failure(std::string("uevent bind: ") + std::strerror(error));
    }
}

device_watch::~device_watch()
{
    close(fd_);
}

std::vector<std::string> device_watch::added_input_devices()
{
    std::vector<std::string> names;
    char message[8192];
    for (;;) {
        const ssize_t got = recv(fd_, message, sizeof message, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == ENOBUFS)
            throw failure("the kernel dropped uevents for the watch");
        if (got <= 0)
            return names;
        if (std::string name = added_input_name(message, static_cast<std::size_t>(got));
            !name.empty())
            names.push_back(name);
    }
}

} // namespace vm
