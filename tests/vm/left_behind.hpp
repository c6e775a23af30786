#pragma once
// What every way of ending must leave: no device of the daemon's name and a
// source keyboard that types for everyone again.

#include <string>

#include "source_keyboard.hpp"

namespace vm {

// Throws a failure unless no device of the daemon's name is left, neither
// as an evdev node nor in the input core's list, and a new reader of the
// source keyboard gets a key tapped on it. The daemon must have ended.
void expect_nothing_left(source_keyboard& keyboard);

} // namespace vm
