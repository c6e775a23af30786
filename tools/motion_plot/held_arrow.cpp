/*
 * Runs the daemon's key and repeat code inside this process and turns each report it writes to a
 * packet socket into a sample. The settings are loaded first, then the global emulator state is
 * pointed at the socket. Each press or tick is followed by one read, which keeps reports and times
 * paired.
 */
#include "held_arrow.hpp"

#include "common/drain.hpp"
#include "common/names.hpp"
#include "common/records.hpp"
#include "common/socket_keyboard.hpp"
#include "daemon/emulator_records.hpp"
#include "daemon/settings.hpp"
#include "support/reset_records.hpp"
#include "translate/key_translator.hpp"
#include "translate/pointer_motion.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/input.h>
#include <string>

namespace {

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "motion_plot: %s\n", what.c_str());
    std::exit(1);
}

// The horizontal motion of the one report that the step before sent.
int32_t read_report(int fd)
{
    const std::vector<report> reports = split_reports(drain(fd));
    if (reports.size() != 1 || reports[0].size() != 2 || reports[0][1].type != EV_REL ||
        reports[0][1].code != REL_X)
        die("one motion report expected, the daemon sent " + describe(reports));
    return reports[0][1].value;
}

} // namespace

std::vector<motion_sample> hold_right_arrow(int32_t rate_hz, int64_t duration_us)
{
    // The emulator state is global and the plot calls this once per rate, so each run starts from
    // a reset.
    reset_records();
    std::string program = "tavrex-mouse";
    std::string rate = std::to_string(rate_hz);
    char* argv[] = {program.data(), rate.data(), nullptr};
    if (load_settings(2, argv).action != start_action::run ||
        emulator_settings.repeat_interval_us == 0)
        return {};
    const int64_t interval_us = emulator_settings.repeat_interval_us;

    packet_pair device;
    if (!open_packet_pair(device))
        die(std::string("no socketpair: ") + std::strerror(errno));
    emulator_state.uinput_fd = device.daemon_end;
    emulator_state.mouse_mode = 1;

    std::vector<motion_sample> samples;
    int64_t distance = 0;
    handle_key(to_event(key(KEY_RIGHT, 1)));
    // An interval of 20000 us over 2000000 us gives 101 samples: the press at 0 and 100 ticks, the
    // last exactly at the end.
    for (int64_t time_us = 0; time_us <= duration_us; time_us += interval_us) {
        if (time_us > 0)
            repeat_tick();
        const int32_t step = read_report(device.test_end);
        distance += step;
        samples.push_back({time_us, distance, step});
    }
    close_packet_pair(device);
    return samples;
}
