#include "real_keyboard.hpp"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/records.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

[[noreturn]] void fail_with_errno(const std::string& what)
{
    throw failure(what + ": " + std::strerror(errno));
}

void request(int fd, unsigned long what, int bit, const char* name)
{
    if (ioctl(fd, what, bit) != 0)
        fail_with_errno(name);
}

} // namespace

real_keyboard::real_keyboard(const std::string& uinput_path, const std::string& name) : name_(name)
{
    // Read-write: what reaches its lights comes back on this handle.
    fd_ = open(uinput_path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0)
        fail_with_errno("open " + uinput_path);
    request(fd_, UI_SET_EVBIT, EV_KEY, "UI_SET_EVBIT EV_KEY");
    for (int code = 1; code <= 255; ++code)
        request(fd_, UI_SET_KEYBIT, code, "UI_SET_KEYBIT");
    request(fd_, UI_SET_KEYBIT, KEY_OPTION, "UI_SET_KEYBIT KEY_OPTION");
    request(fd_, UI_SET_EVBIT, EV_MSC, "UI_SET_EVBIT EV_MSC");
    request(fd_, UI_SET_MSCBIT, MSC_SCAN, "UI_SET_MSCBIT MSC_SCAN");
    request(fd_, UI_SET_EVBIT, EV_LED, "UI_SET_EVBIT EV_LED");
    for (const int led : {LED_NUML, LED_CAPSL, LED_SCROLLL})
        request(fd_, UI_SET_LEDBIT, led, "UI_SET_LEDBIT");
    // With EV_REP set and no rates of its own, input_register_device() turns
    // on the input core's soft autorepeat at its defaults (250 ms, then every
    // 33 ms), as the keyboard drivers of most built-in keyboards do.
    request(fd_, UI_SET_EVBIT, EV_REP, "UI_SET_EVBIT EV_REP");

    uinput_setup setup{};
    std::strncpy(setup.name, name_.c_str(), sizeof setup.name - 1);
    // A built-in keyboard of a handheld hangs off the platform, not USB.
    setup.id.bustype = BUS_HOST;
    setup.id.vendor = 0x7a7a;
    setup.id.product = 0x0002;
    if (ioctl(fd_, UI_DEV_SETUP, &setup) != 0)
        fail_with_errno("UI_DEV_SETUP");
    if (ioctl(fd_, UI_DEV_CREATE) != 0)
        fail_with_errno("UI_DEV_CREATE");
    event_ = wait_for_event_device(name_, after(std::chrono::seconds(10)));
}

real_keyboard::~real_keyboard()
{
    ioctl(fd_, UI_DEV_DESTROY);
    close(fd_);
}

void real_keyboard::send(const std::vector<std::pair<std::uint16_t, std::int32_t>>& keys)
{
    std::vector<input_event> events;
    for (const auto& [code, value] : keys) {
        // The scan code of a matrix keypad is the key's place in the matrix;
        // here it is the key code itself, which is also what an AT keyboard
        // reports for the keys of its main block.
        events.push_back(to_event(msc(code)));
        events.push_back(to_event(key(code, value)));
        events.push_back(to_event(syn()));
    }
    const std::size_t bytes = events.size() * sizeof(input_event);
    if (write(fd_, events.data(), bytes) != static_cast<ssize_t>(bytes))
        fail_with_errno("writing to " + name_);
}

key_held::key_held(real_keyboard& keyboard, std::uint16_t code) : keyboard_(keyboard), code_(code)
{
    keyboard_.press(code_);
}

key_held::~key_held()
{
    try {
        keyboard_.release(code_);
    } catch (const failure&) {
        // The keyboard is gone: nothing is held on it any more.
    }
}

} // namespace vm
