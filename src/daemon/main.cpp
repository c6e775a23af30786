#include "daemon/emulator_records.hpp"
#include "daemon/event_loop.hpp"
#include "daemon/keyboard.hpp"
#include "daemon/message.hpp"
#include "daemon/settings.hpp"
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

constexpr char help_text[] =
    "Passes every key of the keyboard on through a virtual keyboard and mouse.\n"
    "Option switches mouse mode: the arrows move the pointer, Stop, End and Play\n"
    "are the left, right and middle buttons. Left Ctrl + Option quits.\n"
    "\n"
    "  --keyboard PATH  the keyboard's event node, default /dev/input/event0.\n"
    "                   Find it with evtest, in /proc/bus/input/devices (the\n"
    "                   eventN in the Handlers of the keyboard's entry), or as\n"
    "                   a link in /dev/input/by-id/ or /dev/input/by-path/\n"
    "                   whose name ends in -event-kbd.\n"
    "  --toggle KEY     the key that switches mouse mode instead of Option;\n"
    "                   left Ctrl with it quits.\n"
    "  --bind KEY=ACTION\n"
    "                   what KEY does in mouse mode, for as many keys as you\n"
    "                   like (the last --bind of a key wins). ACTION is one of\n"
    "                   left-button, right-button, middle-button;\n"
    "                   up, down, left, right (move the pointer as an arrow);\n"
    "                   scroll-up, scroll-down, scroll-left, scroll-right;\n"
    "                   key:NAME (sent as that key); self (stays itself).\n"
    "                   KEY and NAME are kernel key names in any case, with\n"
    "                   or without KEY_ or BTN_ (KEY_RIGHTALT, rightalt,\n"
    "                   btn_side), or codes from 1 to 767.\n"
    "  repeat-rate-hz   pointer steps per second of a held arrow: default 20,\n"
    "                   at most 100; a negative rate leaves it to the keyboard's\n"
    "                   own repeat.\n"
    "  --help, --version\n"
    "\n"
    "See tavrex-mouse(8).\n";
static_assert(KEY_MAX == 767, "the help names the largest code");

} // namespace

int main(int argc, char** argv)
{
    int keyboard_fd = -1;

    const command_line command = load_settings(argc, argv);
    switch (command.action) {
    case start_action::run: break;
    case start_action::usage: write_usage_error(STDERR_FILENO, command); return 2;
    case start_action::help:
        print(STDOUT_FILENO, usage_line);
        print(STDOUT_FILENO, help_text);
        return 0;
    case start_action::version: print(STDOUT_FILENO, "tavrex-mouse " TAVREX_VERSION "\n"); return 0;
    }

    // The device declares the keyboard's own codes above 255, so the
    // keyboard is opened first; the failures are reported as ever: uinput's
    // first, the keyboard's once the device exists.
    keyboard_fd = open_keyboard(command.keyboard_path);
    const int keyboard_error = errno;
    key_set keyboard_keys{};
    if (keyboard_fd >= 0)
        read_keyboard_keys(keyboard_fd, keyboard_keys);
    key_set device_codes{};
    device_keys(keyboard_keys, device_codes);
    emulator_state.uinput_fd = create_virtual_device(device_codes, wheel_bound());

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

    const int status = run_event_loop(keyboard_fd, read_kernel_key_state);

    // The keyboard handle stays open and grabbed until the process ends.
    destroy_virtual_device(emulator_state.uinput_fd);
    return status;
}
