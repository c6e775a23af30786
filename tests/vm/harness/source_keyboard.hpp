#pragma once
// The keyboard the daemon grabs: a uinput device of our own with every key
// code from 1 to 255 and KEY_OPTION, and no autorepeat of its own, so the
// only repeats are the ones a case sends. The boot cases make two, each
// under a name of its own, so that a udev rule can give one a path of its
// own as by-id would. A case may give a keyboard more codes, as a laptop's
// keyboard reports KEY_FN and a keypad codes above 255, let the kernel
// repeat a held key as most keyboards' drivers do, or have LEDs, whose
// records the kernel then hands back on the keyboard's uinput handle.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "common/names.hpp"
#include "common/records.hpp"
#include "harness/failure.hpp"
#include "harness/keyboard_lights.hpp"

namespace vm {

class source_keyboard {
public:
    static constexpr const char* default_name = "Tavrex Test Keyboard";

    // extra_codes: key codes it reports besides 1 to 255 and KEY_OPTION.
    // kernel_repeat: EV_REP set, so that the input core repeats a held key
    // (input_register_device() turns on its soft autorepeat at its defaults:
    // after 250 ms, then every 33 ms). option: false for a keyboard without
    // KEY_OPTION, as a PC's. leds: the LED codes it reports, none by default.
    explicit source_keyboard(const std::string& uinput_path, const std::string& name = default_name,
                             const std::vector<int>& extra_codes = {}, bool kernel_repeat = false,
                             bool option = true, const std::vector<int>& leds = {});
    ~source_keyboard();
    source_keyboard(const source_keyboard&) = delete;
    source_keyboard& operator=(const source_keyboard&) = delete;

    // The records and a closing SYN_REPORT in one write(): the kernel hands
    // them to the keyboard's readers as one packet, so the daemon reads them
    // in one batch.
    void send(const std::vector<record>& packet);

    // Press and release in one packet.
    void tap(std::uint16_t code) { send({key(code, 1), key(code, 0)}); }

    // The LED records handed to a keyboard made with LEDs, and its LEDs
    // lit (harness/keyboard_lights.hpp).
    std::optional<light_record> next_light(deadline end) { return vm::next_light(fd_, name_, end); }
    std::vector<light_record> lights_until(int code, int value, deadline end)
    {
        return vm::lights_until(fd_, name_, code, value, end);
    }
    std::vector<light_record> lights_by(deadline end) { return vm::lights_by(fd_, name_, end); }
    std::vector<int> lit_leds() const { return vm::lit_leds(event_); }

    // Removes the keyboard as a cable pull would: every open handle of it
    // then reads ENODEV.
    void unplug();
    // A keyboard again after unplug(), at a new evdev node with new numbers.
    void plug_in();

    bool plugged() const { return fd_ >= 0; }
    // "event5", or "" while unplugged.
    const std::string& event() const { return event_; }
    // "/dev/input/event5", where the kernel's devtmpfs or udev puts it.
    std::string node() const { return "/dev/input/" + event_; }
    dev_t numbers() const { return numbers_; }
    // The uinput node it was made through, for another keyboard beside it.
    const std::string& uinput_path() const { return uinput_path_; }

private:
    std::string uinput_path_;
    std::string name_;
    std::vector<int> extra_codes_;
    bool kernel_repeat_;
    bool option_;
    std::vector<int> leds_;
    int fd_ = -1;
    std::string event_;
    dev_t numbers_ = 0;
};

// A second source keyboard beside the suite's, at a node of its own that the
// daemon is given with --keyboard; the node goes with it.
class keyboard_beside {
public:
    keyboard_beside(const source_keyboard& suite_keyboard, const std::string& name,
                    const std::string& node, const std::vector<int>& extra_codes = {},
                    bool kernel_repeat = false, bool option = true,
                    const std::vector<int>& leds = {});
    ~keyboard_beside();
    keyboard_beside(const keyboard_beside&) = delete;
    keyboard_beside& operator=(const keyboard_beside&) = delete;

    source_keyboard& keyboard() { return keyboard_; }
    const std::string& node() const { return node_; }

private:
    source_keyboard keyboard_;
    std::string node_;
};

} // namespace vm
