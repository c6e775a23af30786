#pragma once
// The keyboard the daemon grabs: a uinput device of our own, of one of the
// kinds of harness/keyboard_kinds.hpp, whose evdev node the daemon opens.
// It can be unplugged and plugged in again, and a case may make a second
// one beside the suite's.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/names.hpp"
#include "common/records.hpp"
#include "harness/failure.hpp"
#include "harness/keyboard_kinds.hpp"
#include "harness/keyboard_lights.hpp"
#include "harness/typing.hpp"

namespace vm {

class source_keyboard {
public:
    explicit source_keyboard(const std::string& uinput_path,
                             const keyboard_kind& kind = test_keyboard);
    ~source_keyboard();
    source_keyboard(const source_keyboard&) = delete;
    source_keyboard& operator=(const source_keyboard&) = delete;

    // The packet's records and a closing SYN_REPORT in one write(): the
    // kernel hands them to the keyboard's readers as one packet, so the
    // daemon reads them in one batch. A keyboard with scan codes closes a
    // report after each record instead, its scan code before each key, all
    // still in one write(), so no repeat interval can pass between a press
    // and a release sent together.
    void send(const packet& records);

    // Press and release in one packet; a press, or a release, alone.
    void tap(std::uint16_t code) { send(vm::tap(code)); }
    void press(std::uint16_t code) { send({key(code, 1)}); }
    void release(std::uint16_t code) { send({key(code, 0)}); }

    // The LED records handed to a keyboard made with LEDs, and its LEDs
    // lit (harness/keyboard_lights.hpp).
    std::optional<light_record> next_light(deadline end)
    {
        return vm::next_light(fd_, kind_.name, end);
    }
    std::vector<light_record> lights_until(int code, int value, deadline end)
    {
        return vm::lights_until(fd_, kind_.name, code, value, end);
    }
    std::vector<light_record> lights_by(deadline end)
    {
        return vm::lights_by(fd_, kind_.name, end);
    }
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

    // Its kind's name, by which its evdev node is found.
    const std::string& name() const { return kind_.name; }

private:
    std::string uinput_path_;
    keyboard_kind kind_;
    int fd_ = -1;
    std::string event_;
    dev_t numbers_ = 0;
};

// A second source keyboard beside the suite's, at a node of its own that the
// daemon is given with --keyboard; the node goes with it.
class keyboard_beside {
public:
    keyboard_beside(const source_keyboard& suite_keyboard, const keyboard_kind& kind,
                    const std::string& node);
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
