#pragma once
// A keyboard as a desktop meets one: besides its keys it reports a scan code
// before each key (EV_MSC MSC_SCAN), has the three lock lights (EV_LED) and
// lets the kernel repeat a held key (EV_REP), so that a held arrow or letter
// reaches the daemon as the kernel's autorepeat, value 2, as on a real
// keyboard. Made through the kernel's own uinput node, where udev classes it
// like any other keyboard.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness/failure.hpp"
#include "harness/keyboard_lights.hpp"

namespace vm {

class real_keyboard {
public:
    static constexpr const char* default_name = "Tavrex Client Keyboard";

    explicit real_keyboard(const std::string& uinput_path, const std::string& name = default_name);
    ~real_keyboard();
    real_keyboard(const real_keyboard&) = delete;
    real_keyboard& operator=(const real_keyboard&) = delete;

    // One report per key record, each with its scan code first, all in one
    // write(): the daemon reads them in one batch, so no repeat interval can
    // pass between a press and a release sent together.
    void send(const std::vector<std::pair<std::uint16_t, std::int32_t>>& keys);
    void press(std::uint16_t code) { send({{code, 1}}); }
    void release(std::uint16_t code) { send({{code, 0}}); }
    void tap(std::uint16_t code) { send({{code, 1}, {code, 0}}); }

    // The LED records that reach it, as harness/keyboard_lights.hpp reads
    // them from its uinput handle.
    std::vector<light_record> lights_until(int code, int value, deadline end)
    {
        return vm::lights_until(fd_, name_, code, value, end);
    }
    std::vector<light_record> lights_by(deadline end) { return vm::lights_by(fd_, name_, end); }

    // "event3"
    const std::string& event() const { return event_; }
    std::string node() const { return "/dev/input/" + event_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    int fd_ = -1;
    std::string event_;
};

// A key pressed for as long as this lives: released again however the scope
// is left, so that no case leaves a key down for the next one.
class key_held {
public:
    key_held(real_keyboard& keyboard, std::uint16_t code);
    ~key_held();
    key_held(const key_held&) = delete;
    key_held& operator=(const key_held&) = delete;

private:
    real_keyboard& keyboard_;
    std::uint16_t code_;
};

} // namespace vm
