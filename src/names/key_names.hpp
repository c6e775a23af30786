#pragma once
// The kernel's names of key and button codes (KEY_A, BTN_LEFT), taken at
// build time from the linux/input-event-codes.h that the tree compiles
// against, so a cross build knows the names of its own header. Left out:
// KEY_RESERVED, KEY_MIN_INTERESTING, KEY_MAX, the *_CNT counts and any
// other name outside the codes 1 to KEY_MAX.

#include <cstddef>
#include <cstdint>

// Room for any name with its prefix and the final NUL; the generated table
// fails to compile if the header's longest name does not fit.
constexpr size_t key_name_size = 32;

// The code that the `length` characters at `name` name, 0 when none. Any
// case, with or without the KEY_ or BTN_ prefix: a bare name is a KEY_ name
// where there is one, else a BTN_ name (`left` is KEY_LEFT, `side`
// BTN_SIDE, `btn_left` BTN_LEFT). Digits are a name here too (`1` is
// KEY_1); reading a word of digits as a code is the caller's choice.
int32_t key_code_by_name(const char* name, size_t length);

// Writes the name of `code` with its prefix ("BTN_LEFT") and returns true,
// or returns false when the header names no such code. Of the names of one
// code it is the one that the header defines by a number rather than as
// another name (KEY_MUTE, not KEY_MIN_INTERESTING; BTN_SOUTH, not BTN_A),
// and of several such the last: the first names the range that starts
// there (BTN_MOUSE, BTN_GAMEPAD), the last the key (BTN_LEFT, BTN_SOUTH).
bool key_name_of(int32_t code, char (&name)[key_name_size]);
