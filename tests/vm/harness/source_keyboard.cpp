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

[[noreturn]] void fail_with_errno(const std::string& what)
{
    throw failure(what + ": " + std::strerror(errno));
}

} // namespace

source_keyboard::source_keyboard(const std::string& uinput_path, const std::string& name,
                                 const std::vector<int>& extra_codes, bool kernel_repeat,
                                 bool option, const std::vector<int>& leds)
    : uinput_path_(uinput_path), name_(name), extra_codes_(extra_codes),
      kernel_repeat_(kernel_repeat), option_(option), leds_(leds)
{
    plug_in();
}

void source_keyboard::plug_in()
{
    if (fd_ >= 0)
        return;
    // Read-write where it has LEDs: their records come back on this handle.
    fd_ = open(uinput_path_.c_str(), (leds_.empty() ? O_WRONLY : O_RDWR) | O_CLOEXEC);
    if (fd_ < 0)
        fail_with_errno("open " + uinput_path_);
    if (ioctl(fd_, UI_SET_EVBIT, EV_KEY) != 0)
        fail_with_errno("UI_SET_EVBIT");
    for (int code = 1; code <= 255; ++code)
        if (ioctl(fd_, UI_SET_KEYBIT, code) != 0)
            fail_with_errno("UI_SET_KEYBIT");
    if (option_ && ioctl(fd_, UI_SET_KEYBIT, KEY_OPTION) != 0)
        fail_with_errno("UI_SET_KEYBIT");
    for (const int code : extra_codes_)
        if (ioctl(fd_, UI_SET_KEYBIT, code) != 0)
            fail_with_errno("UI_SET_KEYBIT " + std::to_string(code));
    if (kernel_repeat_ && ioctl(fd_, UI_SET_EVBIT, EV_REP) != 0)
        fail_with_errno("UI_SET_EVBIT EV_REP");
    if (!leds_.empty() && ioctl(fd_, UI_SET_EVBIT, EV_LED) != 0)
        fail_with_errno("UI_SET_EVBIT EV_LED");
    for (const int led : leds_)
        if (ioctl(fd_, UI_SET_LEDBIT, led) != 0)
            fail_with_errno("UI_SET_LEDBIT " + std::to_string(led));

    uinput_setup setup{};
    std::strncpy(setup.name, name_.c_str(), sizeof setup.name - 1);
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.vendor = 0x7a7a;
    setup.id.product = 0x0001;
    if (ioctl(fd_, UI_DEV_SETUP, &setup) != 0)
        fail_with_errno("UI_DEV_SETUP");
    if (ioctl(fd_, UI_DEV_CREATE) != 0)
        fail_with_errno("UI_DEV_CREATE");

    // The evdev node is made while UI_DEV_CREATE runs; find it by our name.
    event_ = wait_for_event_device(name_, after(std::chrono::seconds(10)));
    numbers_ = event_device_numbers(event_);
}

source_keyboard::~source_keyboard()
{
    unplug();
}

void source_keyboard::unplug()
{
    if (fd_ < 0)
        return;
    ioctl(fd_, UI_DEV_DESTROY);
    close(fd_);
    fd_ = -1;
    event_.clear();
    numbers_ = 0;
}

void source_keyboard::send(const std::vector<record>& packet)
{
    std::vector<input_event> events;
    for (const record& r : packet)
        events.push_back(to_event(r));
    events.push_back(to_event(syn()));
    const std::size_t bytes = events.size() * sizeof(input_event);
    if (write(fd_, events.data(), bytes) != static_cast<ssize_t>(bytes))
        fail_with_errno("writing to " + name_);
}

keyboard_beside::keyboard_beside(const source_keyboard& suite_keyboard, const std::string& name,
                                 const std::string& node, const std::vector<int>& extra_codes,
                                 bool kernel_repeat, bool option, const std::vector<int>& leds)
    : keyboard_(suite_keyboard.uinput_path(), name, extra_codes, kernel_repeat, option, leds),
      node_(node)
{
    make_char_node(node_, keyboard_.numbers());
}

keyboard_beside::~keyboard_beside()
{
    unlink(node_.c_str());
}

} // namespace vm
