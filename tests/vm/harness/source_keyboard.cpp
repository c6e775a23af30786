/*
 * Creates a keyboard through uinput and types on it. plug_in declares what the device can send,
 * creates it, then finds its evdev node and device numbers; unplug destroys it and resets that
 * state, so the two can alternate on one object. send turns records into input events and needs
 * the keyboard plugged in. keyboard_beside ties a second such keyboard to a device node of its
 * own.
 */
#include "harness/source_keyboard.hpp"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "harness/input_nodes.hpp"

namespace vm {
namespace {

// Reads errno itself, so it belongs directly after the call that failed.
[[noreturn]] void fail_with_errno(const std::string& what)
{
    throw failure(what + ": " + std::strerror(errno));
}

void request(int fd, unsigned long what, int bit, const char* name)
{
    if (ioctl(fd, what, bit) != 0)
        fail_with_errno(std::string(name) + " " + std::to_string(bit));
}

} // namespace

source_keyboard::source_keyboard(const std::string& uinput_path, const keyboard_kind& kind)
    : uinput_path_(uinput_path), kind_(kind)
{
    plug_in();
}

// Does nothing when already plugged in. Every UI_SET request must come before UI_DEV_CREATE, since
// the kernel refuses them once the device exists.
void source_keyboard::plug_in()
{
    if (fd_ >= 0)
        return;
    // Read-write where it has LEDs: their records come back on this handle.
    fd_ = open(uinput_path_.c_str(), (kind_.leds.empty() ? O_WRONLY : O_RDWR) | O_CLOEXEC);
    if (fd_ < 0)
        fail_with_errno("open " + uinput_path_);
    request(fd_, UI_SET_EVBIT, EV_KEY, "UI_SET_EVBIT");
    for (int code = 1; code <= 255; ++code)
        request(fd_, UI_SET_KEYBIT, code, "UI_SET_KEYBIT");
    // KEY_OPTION is code 357, beyond the range of the loop above, so it needs a request of its
    // own.
    if (kind_.option)
        request(fd_, UI_SET_KEYBIT, KEY_OPTION, "UI_SET_KEYBIT");
    for (const int code : kind_.extra_codes)
        request(fd_, UI_SET_KEYBIT, code, "UI_SET_KEYBIT");
    if (kind_.scan_codes) {
        request(fd_, UI_SET_EVBIT, EV_MSC, "UI_SET_EVBIT");
        request(fd_, UI_SET_MSCBIT, MSC_SCAN, "UI_SET_MSCBIT");
    }
    // With EV_REP set, the kernel's input core generates the repeats of a held key.
    if (kind_.kernel_repeat)
        request(fd_, UI_SET_EVBIT, EV_REP, "UI_SET_EVBIT");
    if (!kind_.leds.empty())
        request(fd_, UI_SET_EVBIT, EV_LED, "UI_SET_EVBIT");
    for (const int led : kind_.leds)
        request(fd_, UI_SET_LEDBIT, led, "UI_SET_LEDBIT");

    uinput_setup setup{};
    // The zeroed struct and the bound of one less than its size keep the name terminated.
    std::strncpy(setup.name, kind_.name.c_str(), sizeof setup.name - 1);
    setup.id.bustype = kind_.bus;
    setup.id.vendor = 0x7a7a;
    setup.id.product = kind_.product;
    if (ioctl(fd_, UI_DEV_SETUP, &setup) != 0)
        fail_with_errno("UI_DEV_SETUP");
    if (ioctl(fd_, UI_DEV_CREATE) != 0)
        fail_with_errno("UI_DEV_CREATE");

    // The evdev node is made while UI_DEV_CREATE runs; find it by our name.
    event_ = wait_for_event_device(kind_.name, after(std::chrono::seconds(10)));
    numbers_ = event_device_numbers(event_);
}

source_keyboard::~source_keyboard()
{
    unplug();
}

void source_keyboard::unplug()
{
    // Makes a second call harmless, as when the destructor runs after an explicit unplug.
    if (fd_ < 0)
        return;
    ioctl(fd_, UI_DEV_DESTROY);
    close(fd_);
    fd_ = -1;
    event_.clear();
    numbers_ = 0;
}

// A tap becomes three events on a plain keyboard: press, release, SYN. With scan codes it becomes
// six: scan code, key and SYN for each of the two records.
void source_keyboard::send(const packet& records)
{
    std::vector<input_event> events;
    for (const record& r : records) {
        if (kind_.scan_codes && r.type == EV_KEY) {
            // The scan code of a matrix keypad is the key's place in the
            // matrix; here it is the key code itself, which is also what an
            // AT keyboard reports for the keys of its main block.
            events.push_back(to_event(msc(r.code)));
        }
        events.push_back(to_event(r));
        if (kind_.scan_codes)
            events.push_back(to_event(syn()));
    }
    if (!kind_.scan_codes)
        events.push_back(to_event(syn()));
    const std::size_t bytes = events.size() * sizeof(input_event);
    // A short write counts as a failure too, as part of the packet would be missing.
    if (write(fd_, events.data(), bytes) != static_cast<ssize_t>(bytes))
        fail_with_errno("writing to " + kind_.name);
}

keyboard_beside::keyboard_beside(const source_keyboard& suite_keyboard, const keyboard_kind& kind,
                                 const std::string& node)
    : keyboard_(suite_keyboard.uinput_path(), kind), node_(node)
{
    // The node takes the numbers the keyboard has now; plugging it in again later does not update
    // the node.
    make_char_node(node_, keyboard_.numbers());
}

keyboard_beside::~keyboard_beside()
{
    // Runs before the keyboard_ member is destroyed, so the node's name goes before the device
    // does.
    unlink(node_.c_str());
}

} // namespace vm
