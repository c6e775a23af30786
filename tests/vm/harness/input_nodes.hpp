#pragma once
// Input devices as the kernel lists them under /sys/class/input, and the
// device nodes the suite makes for them itself (so nothing depends on who
// populates /dev, and "/dev/input/event0" can be pointed at our keyboard).

#include <sys/types.h>

#include <string>
#include <vector>

#include "harness/deadline.hpp"
#include "harness/failure.hpp"

namespace vm {

// An evdev node that can be opened now, and its device's name.
struct input_node {
    std::string event; // "event5"
    std::string name;
};

// Every such node, from /sys/class/input.
std::vector<input_node> event_nodes();

// The name of the device behind an evdev node, or "" once it is gone.
std::string device_name(const std::string& event);

// The evdev node ("event5") of the input device with this name, or "";
// a node named in except is passed over, to tell two devices of one name apart.
std::string find_event_device(const std::string& name, const std::string& except = "");

// The same, waiting for the device to appear; throws a failure at the deadline.
std::string wait_for_event_device(const std::string& name, deadline end);

// True once no input device has this name, false if one still does at the deadline.
bool wait_until_gone(const std::string& name, deadline end);

// True once this evdev node is gone, false if it is still there at the deadline.
bool wait_until_event_gone(const std::string& event, deadline end);

// How many devices of this name the input core lists in /proc/bus/input/devices,
// whether or not an evdev node was made for them.
int listed_devices(const std::string& name);

// Major and minor of an evdev node, from /sys/class/input/<event>/dev.
dev_t event_device_numbers(const std::string& event);

// Replaces whatever is at path with a character node for numbers.
void make_char_node(const std::string& path, dev_t numbers);

// uinput is a misc device (major 10) with the fixed minor UINPUT_MINOR.
dev_t uinput_numbers();

// A node for the uinput device at path, replacing whatever is there.
void make_uinput_node(const std::string& path);

// Puts an empty tmpfs on /dev/input, where the daemon looks for its nodes.
// devtmpfs would fill it with nodes of its own, named by the order the
// devices came in: on a board with no input device of its own, the daemon's
// device could get the name /dev/input/event0, and the daemon would take
// it as its keyboard. Only the nodes the suite makes are there afterwards.
void take_over_input_dir();

// Opens an evdev node through a node of our own in /dev/tavrex-test;
// O_CLOEXEC is added so the daemon never inherits it.
int open_event_device(const std::string& event, int flags);

// Where open_event_device puts its node for event.
std::string private_node_path(const std::string& event);

} // namespace vm
