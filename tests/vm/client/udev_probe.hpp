#pragma once
// udev as a desktop runs it, started by hand in the VM, and what it and
// libinput's device listing say about a node.

#include <map>
#include <string>
#include <vector>

namespace vm {

// Starts systemd-udevd, replays the kernel's add events of every device
// already there and waits until udev has handled them; throws a failure.
// Returns how long it took.
std::string start_udev();

// udev's properties of the node once udev has handled every event so far:
// "ID_INPUT_MOUSE" → "1".
std::map<std::string, std::string> udev_properties(const std::string& node);

// The input classes among them: every ID_INPUT_* set to 1 but ID_INPUT
// itself, which udev sets on every input device.
std::vector<std::string> input_classes(const std::map<std::string, std::string>& properties);

// The fields of the node's paragraph in `libinput list-devices`:
// "Scroll methods" → "*button"; throws a failure when it lists no such node.
std::map<std::string, std::string> libinput_listing(const std::string& node);

// "A, B and C", or "none".
std::string in_words(const std::vector<std::string>& words);

} // namespace vm
