#pragma once
// The kernel's names of LED codes (LED_CAPSL), taken at build time from the
// linux/input-event-codes.h that the tree compiles against, as the key
// names are. Left out: LED_MAX and LED_CNT.

#include <cstddef>
#include <cstdint>

// Room for any name with its prefix and the final NUL.
constexpr size_t led_name_size = 16;

// The code that the `length` characters at `name` name, -1 when none: a
// kernel name in any case, with or without its LED_ prefix (`LED_SCROLLL`,
// `scrolll`), or one of `capslock`, `numlock` and `scrolllock`, the names
// that the kernel gives the lock lights as LED class devices
// (`input3::capslock`), in any case too.
int32_t led_code_by_name(const char* name, size_t length);

// Writes the name of `code` with its prefix ("LED_SCROLLL") and returns
// true, or returns false when the header names no such code.
bool led_name_of(int32_t code, char (&name)[led_name_size]);
