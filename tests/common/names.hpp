#pragma once
// The names of key codes, LEDs and record types, so that every failure, log
// and plot reads like an evtest log. Key, button and LED names are the
// product's tables, generated from the kernel header that the build uses.

#include "records.hpp"

#include <string>
#include <vector>

// "KEY_A" for a key or button code, or the number when the header names no
// such code (for a code of several names, the one key_name_of chooses).
std::string key_name(int code);
// "LED_CAPSL", or the number when the header names no such LED.
std::string led_name(int code);
// "EV_KEY BTN_LEFT 1"
std::string describe(const record& r);
// "[EV_REL REL_Y -3, EV_REL REL_X 3]"
std::string describe(const report& r);
// Reports one after another; "nothing" for none.
std::string describe(const std::vector<report>& reports);
