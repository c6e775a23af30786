/*
 * Makes a virtual keyboard through uinput and writes key packets to it. An open fd_ is what marks
 * the keyboard as plugged in: the constructor opens it through plug_in(), send() writes to it, and
 * unplug() or the destructor closes it. A keyboard can be unplugged and plugged in again under the
 * same name, but its event node may then be another one.
 */
#include "boot_keyboard.hpp"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "../deadline.hpp"
#include "../failure.hpp"
#include "../input_nodes.hpp"

namespace vm {
namespace {

[[noreturn]] void fail_with_errno(const std::string& what)
{
    throw failure(what + ": " + std::strerror(errno));
}

} // namespace

boot_keyboard::boot_keyboard(std::string name) : name_(std::move(name))
{
    plug_in();
}

boot_keyboard::~boot_keyboard()
{
    unplug();
}

void boot_keyboard::plug_in()
{
    // A second call while plugged in changes nothing, so there is one device per object.
    if (fd_ >= 0)
        return;
    // The kernel's name: /dev/input/uinput is the install's link, which
    // the cases do not take for granted.
    fd_ = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (fd_ < 0)
        fail_with_errno("open /dev/uinput");
    // The event type and the keys must be declared before UI_DEV_CREATE; the kernel drops events
    // of keys that the device did not declare.
    if (ioctl(fd_, UI_SET_EVBIT, EV_KEY) != 0)
        fail_with_errno("UI_SET_EVBIT");
    for (int code = 1; code <= 255; ++code)
        if (ioctl(fd_, UI_SET_KEYBIT, code) != 0)
            fail_with_errno("UI_SET_KEYBIT");
    // KEY_OPTION lies above 255, outside the loop's range.
    if (ioctl(fd_, UI_SET_KEYBIT, KEY_OPTION) != 0)
        fail_with_errno("UI_SET_KEYBIT");
    uinput_setup setup{};
    // The setup is zeroed and the copy stops one byte short, so the name stays terminated even
    // when it is cut.
    std::strncpy(setup.name, name_.c_str(), sizeof setup.name - 1);
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.vendor = 0x7a7a;
    setup.id.product = 0x0002;
    if (ioctl(fd_, UI_DEV_SETUP, &setup) != 0)
        fail_with_errno("UI_DEV_SETUP");
    if (ioctl(fd_, UI_DEV_CREATE) != 0)
        fail_with_errno("UI_DEV_CREATE");
    // The node can appear some time after the create call returns, so event_ is set only once it
    // is found.
    event_ = wait_for_event_device(name_, after(std::chrono::seconds(10)));
}

void boot_keyboard::unplug()
{
    if (fd_ < 0)
        return;
    // Clearing fd_ and event_ afterwards makes a repeated call, such as the destructor's, do
    // nothing.
    ioctl(fd_, UI_DEV_DESTROY);
    close(fd_);
    fd_ = -1;
    event_.clear();
}

void boot_keyboard::send(const std::vector<record>& packet)
{
    // One slot more than the records, for the closing SYN_REPORT: a tap's two records make three
    // events. The slots start zeroed, so the times and the SYN value need no setting.
    std::vector<input_event> events(packet.size() + 1);
    for (std::size_t i = 0; i < packet.size(); ++i) {
        events[i].type = packet[i].type;
        events[i].code = packet[i].code;
        events[i].value = packet[i].value;
    }
    events.back().type = EV_SYN;
    events.back().code = SYN_REPORT;
    const std::size_t bytes = events.size() * sizeof(input_event);
    if (write(fd_, events.data(), bytes) != static_cast<ssize_t>(bytes))
        fail_with_errno("writing to " + name_);
}

} // namespace vm
