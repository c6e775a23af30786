#pragma once
// Every kind of source keyboard that the VM levels make through uinput, as
// data: what the keyboard declares to the kernel and how it types. Each
// has every key code from 1 to 255; the rest is its row. A source_keyboard
// is made from one of them (harness/source_keyboard.hpp); a keyboard of a
// case's own is a copy of a row with a field changed.

#include <linux/input.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

struct keyboard_kind {
    std::string name;
    // Key codes it reports besides 1 to 255 (and KEY_OPTION, below).
    std::vector<int> extra_codes = {};
    // KEY_OPTION among its keys; false for a keyboard without it, as a PC's.
    bool option = true;
    // EV_REP set, so that the input core repeats a held key:
    // input_register_device() turns on its soft autorepeat at its defaults
    // (after 250 ms, then every 33 ms), as most keyboards' drivers do.
    // Without it the only repeats are the ones a case sends.
    bool kernel_repeat = false;
    // The LED codes it reports. With LEDs the kernel hands their records back
    // on the keyboard's uinput handle (harness/keyboard_lights.hpp).
    std::vector<int> leds = {};
    // EV_MSC MSC_SCAN, as a keyboard's driver reports it before each key:
    // each key record then goes out as a report of its own, its scan code
    // first.
    bool scan_codes = false;
    std::uint16_t bus = BUS_VIRTUAL;
    std::uint16_t product = 0x0001;
};

// The suite's keyboard and the latency bench's: the keys of the device's
// own keyboard and nothing else, so that a case's packets are all the
// daemon reads. The demo's is a copy with the keys that its line names
// (demo_line.hpp).
inline const keyboard_kind test_keyboard = {.name = "Tavrex Test Keyboard"};

// A keyboard as a desktop meets one, for the real-client level: a scan code
// before each key, the three lock lights and the kernel's autorepeat, so
// that a held arrow or letter reaches the daemon as the kernel's repeats,
// value 2. A built-in keyboard of a handheld hangs off the platform, not
// USB.
inline const keyboard_kind desktop_keyboard = {
    .name = "Tavrex Client Keyboard",
    .kernel_repeat = true,
    .leds = {LED_NUML, LED_CAPSL, LED_SCROLLL},
    .scan_codes = true,
    .bus = BUS_HOST,
    .product = 0x0002,
};

// A code of each kind above 255 that a keyboard may declare: KEY_FN
// (0x1d0), as a laptop's; KEY_OK (0x160, the first key after
// BTN_MISC..0x15f); BTN_0 inside that range and BTN_TRIGGER_HAPPY1 inside
// the gamepads' range.
inline const keyboard_kind wide_keyboard = {
    .name = "Tavrex Wide Keyboard",
    .extra_codes = {KEY_FN, KEY_OK, BTN_0, BTN_TRIGGER_HAPPY1},
};

// A PC's keyboard, which has no Option key.
inline const keyboard_kind pc_keyboard = {.name = "Tavrex PC Keyboard", .option = false};

// A numeric keypad whose keys the kernel repeats, as a real keyboard's
// driver does.
inline const keyboard_kind keypad_keyboard = {.name = "Tavrex Test Keypad", .kernel_repeat = true};

// The lock lights, which the console's keyboard handler sets, and Compose,
// which nothing of the kernel's sets.
inline const keyboard_kind lit_keyboard = {
    .name = "Tavrex Lit Keyboard",
    .leds = {LED_NUML, LED_CAPSL, LED_SCROLLL, LED_COMPOSE},
};

// A keyboard made and removed at once, for the uevent watch to see.
inline const keyboard_kind probe_keyboard = {.name = "Tavrex Probe Keyboard"};

// The boot cases' two, each under a name of its own, so that a udev rule
// can give one a path of its own as by-id would
// (boot/systemd/90-tavrex-boot-keyboard.rules names the second).
inline const keyboard_kind boot_keyboard_a = {.name = "Tavrex Boot Keyboard A"};
inline const keyboard_kind boot_keyboard_b = {.name = "Tavrex Boot Keyboard B"};
// A PC's keyboard for the systemd boot, which the same rule links at the
// by-id path of the README's recipe.
inline const keyboard_kind boot_pc_keyboard = {.name = "Tavrex Boot PC Keyboard", .option = false};

} // namespace vm
