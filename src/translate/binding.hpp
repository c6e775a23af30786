#pragma once

#include <cstdint>
#include <linux/input.h>

// What a key does in mouse mode: one value per key code in
// emulator_bindings.mouse_key, written by the command line at start-up and
// read through mouse_binding by the key translator and by device_keys,
// which chooses from them the codes that the virtual device declares.
//
//   binding_default       the built-in table (Stop, End and Play are the
//                         buttons, Page Up/Down are F1/F5, the arrows move
//                         the pointer, every other key stays itself)
//   1 to KEY_MAX          the key is sent as that code: a button is
//                         BTN_LEFT, BTN_RIGHT or BTN_MIDDLE, and a key
//                         bound to its own code stays itself
//   binding_up ... binding_scroll_right
//                         pointer motion or a wheel direction
//   binding_up_left ... binding_down_right
//                         pointer motion on two directions at once
//   binding_drag          latches the left button down, and the next
//                         press lets it go
//   binding_double_click  two clicks of the left button
//   binding_slow          the pointer moves 1 unit a step while it is down
constexpr uint16_t binding_default = 0;
constexpr uint16_t binding_up = 0x8000;
constexpr uint16_t binding_down = 0x8001;
constexpr uint16_t binding_left = 0x8002;
constexpr uint16_t binding_right = 0x8003;
constexpr uint16_t binding_scroll_up = 0x8004;
constexpr uint16_t binding_scroll_down = 0x8005;
constexpr uint16_t binding_scroll_left = 0x8006;
constexpr uint16_t binding_scroll_right = 0x8007;
constexpr uint16_t binding_up_left = 0x8008;
constexpr uint16_t binding_up_right = 0x8009;
constexpr uint16_t binding_down_left = 0x800a;
constexpr uint16_t binding_down_right = 0x800b;
constexpr uint16_t binding_drag = 0x800c;
constexpr uint16_t binding_double_click = 0x800d;
constexpr uint16_t binding_slow = 0x800e;

static_assert(KEY_MAX < binding_up, "a sent-as code never reads as motion or scroll");

// The bits of a held direction, the same for motion (held_directions) and
// the wheel (held_scroll).
constexpr int32_t up_bit = 1;
constexpr int32_t down_bit = 2;
constexpr int32_t left_bit = 4;
constexpr int32_t right_bit = 8;

// The motion directions of a binding as bits of held_directions: one for
// binding_up to binding_right, two for a diagonal, none for any other.
constexpr int32_t motion_directions(uint16_t binding)
{
    switch (binding) {
    case binding_up: return up_bit;
    case binding_down: return down_bit;
    case binding_left: return left_bit;
    case binding_right: return right_bit;
    case binding_up_left: return up_bit | left_bit;
    case binding_up_right: return up_bit | right_bit;
    case binding_down_left: return down_bit | left_bit;
    case binding_down_right: return down_bit | right_bit;
    default: return 0;
    }
}
constexpr bool is_motion(uint16_t binding)
{
    return motion_directions(binding) != 0;
}
constexpr bool is_scroll(uint16_t binding)
{
    return binding >= binding_scroll_up && binding <= binding_scroll_right;
}

// What key `code` does in mouse mode: its entry in emulator_bindings, or the
// built-in table's when it has none. Never binding_default; a code above
// KEY_MAX, which has no entry, stays itself.
uint16_t mouse_binding(uint16_t code);
