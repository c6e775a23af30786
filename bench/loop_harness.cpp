// The daemon's loop without its device nodes: the keyboard is handle 3 and
// the virtual device handle 4, both left open by the program that started
// this one. Nothing else runs in this process, so whatever counts its
// system calls, instructions or wake-ups counts the loop.
//
// usage: bench_loop [--lights] [repeat-rate-hz]
//   --lights  the device declares the three lock lights, as for a keyboard
//             that has them: the loop watches the device's handle too.

#include "daemon/emulator_records.hpp"
#include "daemon/event_loop.hpp"
#include "daemon/keyboard.hpp"
#include "daemon/settings.hpp"

#include <cstring>
#include <linux/input.h>

namespace {

constexpr int keyboard_fd = 3;
constexpr int device_fd = 4;

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "--lights") == 0) {
        emulator_state.device_leds = 1U << LED_NUML | 1U << LED_CAPSL | 1U << LED_SCROLLL;
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    if (load_settings(argc, argv).action != start_action::run)
        return 2;
    emulator_state.uinput_fd = device_fd;
    return run_event_loop(keyboard_fd, read_kernel_key_state);
}
