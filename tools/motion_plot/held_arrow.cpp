#include "held_arrow.hpp"

#include "daemon/emulator_records.hpp"
#include "daemon/settings.hpp"
#include "translate/key_translator.hpp"
#include "translate/pointer_motion.hpp"

#include <cstdio>
#include <cstdlib>
#include <linux/input.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

[[noreturn]] void die(const char* what)
{
    std::perror(what);
    std::exit(1);
}

// The horizontal motion of one report, up to and with its SYN_REPORT.
int32_t read_report(int fd)
{
    int32_t moved = 0;
    for (;;) {
        input_event ev{};
        if (recv(fd, &ev, sizeof ev, MSG_DONTWAIT) != static_cast<ssize_t>(sizeof ev))
            die("reading a motion report");
        if (ev.type == EV_SYN && ev.code == SYN_REPORT)
            return moved;
        if (ev.type == EV_REL && ev.code == REL_X)
            moved += ev.value;
    }
}

} // namespace

std::vector<motion_sample> hold_right_arrow(int32_t rate_hz, int64_t duration_us)
{
    emulator_settings = settings_record{};
    emulator_state = state_record{};
    std::string program = "tavrex-mouse";
    std::string rate = std::to_string(rate_hz);
    char* argv[] = {program.data(), rate.data(), nullptr};
    if (load_settings(2, argv).action != start_action::run ||
        emulator_settings.repeat_interval_us == 0)
        return {};
    const int64_t interval_us = emulator_settings.repeat_interval_us;

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0)
        die("socketpair");
    emulator_state.uinput_fd = pair[0];
    emulator_state.mouse_mode = 1;

    std::vector<motion_sample> samples;
    int64_t distance = 0;
    input_event press{};
    press.type = EV_KEY;
    press.code = KEY_RIGHT;
    press.value = 1;
    handle_key(press);
    for (int64_t time_us = 0; time_us <= duration_us; time_us += interval_us) {
        if (time_us > 0)
            repeat_tick();
        const int32_t step = read_report(pair[1]);
        distance += step;
        samples.push_back({time_us, distance, step});
    }
    close(pair[0]);
    close(pair[1]);
    return samples;
}
