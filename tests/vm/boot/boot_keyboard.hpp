#pragma once
// A keyboard of the boot cases: a uinput device with every key code from 1
// to 255 and KEY_OPTION, under a name of its own, so that a udev rule can
// give the second keyboard a path of its own as by-id would.

#include <string>
#include <vector>

#include "../records.hpp"

namespace vm {

inline constexpr const char* first_keyboard_name = "Tavrex Boot Keyboard A";
inline constexpr const char* second_keyboard_name = "Tavrex Boot Keyboard B";

class boot_keyboard {
public:
    explicit boot_keyboard(std::string name);
    ~boot_keyboard();
    boot_keyboard(const boot_keyboard&) = delete;
    boot_keyboard& operator=(const boot_keyboard&) = delete;

    // The records and a closing SYN_REPORT in one write.
    void send(const std::vector<record>& packet);
    void tap(int code) { send({key(code, 1), key(code, 0)}); }
    // As a cable pull: the device and its node go.
    void unplug();
    void plug_in();
    bool plugged() const { return fd_ >= 0; }
    // "event0", or "" while unplugged.
    const std::string& event() const { return event_; }
    std::string node() const { return "/dev/input/" + event_; }

private:
    std::string name_;
    int fd_ = -1;
    std::string event_;
};

} // namespace vm
