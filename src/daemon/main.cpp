#include "base/message.hpp"
#include "daemon/emulator_records.hpp"
#include "daemon/event_loop.hpp"
#include "daemon/keyboard.hpp"
#include "daemon/lights.hpp"
#include "daemon/lockdown.hpp"
#include "daemon/settings.hpp"
#include "names/key_names.hpp"
#include "names/led_names.hpp"
#include "translate/device_keys.hpp"
#include "vdev/virtual_device.hpp"

#include <cerrno>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#ifndef TAVREX_VERSION
#error "TAVREX_VERSION must be the project's version (a compile definition)"
#endif

namespace {

// "KEY_MENU", or the code's digits where the kernel's header has no name.
void print_key(int32_t code)
{
    char name[key_name_size];
    if (!key_name_of(code, name)) {
        char* digit = name + sizeof name - 1;
        *digit = '\0';
        do
            *--digit = static_cast<char>('0' + code % 10);
        while ((code /= 10) != 0);
        print(STDERR_FILENO, digit);
        return;
    }
    print(STDERR_FILENO, name);
}

// A toggle or hold key that the keyboard does not report could never come:
// no way into mouse mode, or out by the quit chord. False, with the reason
// on standard error, for the first such key.
bool keyboard_sends_the_keys(const char* path, const key_set& keys)
{
    const int32_t toggle = emulator_settings.toggle_key;
    const int32_t hold = emulator_settings.hold_key;
    const bool toggle_missing = !key_set_has(keys, static_cast<unsigned>(toggle));
    if (!toggle_missing && (hold == 0 || key_set_has(keys, static_cast<unsigned>(hold))))
        return true;
    if (toggle_missing)
        print(STDERR_FILENO, "The toggle ");
    else
        print(STDERR_FILENO, "The hold key ");
    print_key(toggle_missing ? toggle : hold);
    print(STDERR_FILENO, " is not a key of keyboard ");
    print(STDERR_FILENO, path);
    print(STDERR_FILENO, "\n");
    return false;
}

// The LED of --mode-led, where one is named, must be one that the keyboard
// reports. False, with the reason on standard error, when it is not.
bool keyboard_shows_the_mode_led(const char* path, uint32_t leds)
{
    const int32_t led = emulator_settings.mode_led;
    if (led < 0 || (leds & led_bit(led)) != 0)
        return true;
    char name[led_name_size];
    led_name_of(led, name);
    print(STDERR_FILENO, "The mode LED ");
    print(STDERR_FILENO, name);
    print(STDERR_FILENO, " is not an LED of keyboard ");
    print(STDERR_FILENO, path);
    print(STDERR_FILENO, "\n");
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    int keyboard_fd = -1;

    const command_line command = load_settings(argc, argv);
    switch (command.action) {
    case start_action::run: break;
    case start_action::usage: write_usage_error(STDERR_FILENO, command); return 2;
    case start_action::help: write_help(STDOUT_FILENO); return 0;
    case start_action::version: print(STDOUT_FILENO, "tavrex-mouse " TAVREX_VERSION "\n"); return 0;
    }

    // The device declares the keyboard's own codes above 255, so the
    // keyboard is opened first; the failures are reported as ever: uinput's
    // first, the keyboard's once the device exists.
    keyboard_fd = open_keyboard(command.keyboard_path);
    const int keyboard_error = errno;
    key_set keyboard_keys{};
    uint32_t keyboard_leds = 0;
    // Refused like a usage error, before there is a device: the units do not
    // start again a daemon that ends with status 2.
    if (keyboard_fd >= 0 && read_keyboard_keys(keyboard_fd, keyboard_keys)) {
        if (!keyboard_sends_the_keys(command.keyboard_path, keyboard_keys))
            return 2;
        keyboard_leds = read_keyboard_leds(keyboard_fd);
        if (!keyboard_shows_the_mode_led(command.keyboard_path, keyboard_leds))
            return 2;
    }
    // The mode LED is the daemon's alone: not declared, no reader can set it.
    if (emulator_settings.mode_led >= 0)
        keyboard_leds &= ~led_bit(emulator_settings.mode_led);
    key_set device_codes{};
    device_keys(keyboard_keys, device_codes);
    emulator_state.uinput_fd = create_virtual_device(device_codes, wheel_bound(), keyboard_leds);
    emulator_state.device_leds = keyboard_leds;

    if (keyboard_fd < 0) {
        print(STDERR_FILENO, "Could not open keyboard ");
        print(STDERR_FILENO, command.keyboard_path);
        report_failure(": ", keyboard_error);
        destroy_virtual_device(emulator_state.uinput_fd);
        return 1;
    }

    // A key still down now would have its release swallowed by the grab;
    // after the bound the grab goes ahead anyway.
    wait_for_keys_released(keyboard_fd, read_kernel_key_state);

    // The grab belongs to this handle: the kernel drops it when the handle
    // closes, so a process that dies can never leave the keyboard captured.
    // A refused grab (another program holds it) is not fatal: while that
    // grab holds, the kernel hands no key to this handle; once it is let
    // go, keys reach this handle and every other reader alike.
    ioctl(keyboard_fd, EVIOCGRAB, 1);

    // Nothing is left to open: from here on the daemon can do its job and
    // nothing else.
    if (lock_down() != 0) {
        destroy_virtual_device(emulator_state.uinput_fd);
        return 1;
    }

    const int status = run_event_loop(keyboard_fd, read_kernel_key_state);

    // The keyboard handle stays open and grabbed until the process ends.
    destroy_virtual_device(emulator_state.uinput_fd);
    return status;
}
