// Starts a command with a keyboard on handle 3 and a virtual device on
// handle 4 (two packet socketpairs, so each batch sent is one read, as a
// read of an evdev node takes what the kernel has queued), plays one
// scripted stream into it, reads back what it reports, ends it with the
// quit chord, and prints one line of key=value counts.
//
// usage: bench_driver keys|motion|ticks|idle|idle-mouse|lights AMOUNT -- COMMAND...
//   keys N        N key records, each its own batch with the scan code and
//                 the report end a keyboard sends along
//   motion N      mouse mode, then N autorepeats of the right arrow, each a
//                 motion report of its own (run the loop with no repeat)
//   ticks MS      mouse mode, the right arrow held MS milliseconds
//   idle MS       wake-ups of the command over MS milliseconds of silence
//   idle-mouse MS the same in mouse mode with nothing held
//   lights N      N changes of Caps Lock given back on the device's handle,
//                 as uinput gives back what a reader sets, each awaited on
//                 the keyboard (run the loop with --lights)

#include "common/drain.hpp"
#include "common/records.hpp"
#include "common/socket_keyboard.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// Valgrind takes seconds to start a program; nothing here is a timing check.
constexpr int record_timeout_ms = 60000;

int keyboard_in = -1;
int device_out = -1;
pid_t command_pid = -1;

long batches_sent = 0;
long key_records_sent = 0;
long key_reports = 0;
long motion_reports = 0;
long light_reports = 0;
bool report_has_motion = false;

[[noreturn]] void fail(const char* what)
{
    fprintf(stderr, "bench_driver: %s\n", what);
    if (command_pid > 0)
        kill(command_pid, SIGKILL);
    exit(1);
}

// One batch into the keyboard, counted.
void play(const std::vector<record>& records)
{
    for (const record& r : records) {
        if (r.type == EV_KEY)
            ++key_records_sent;
    }
    if (!send_batch(keyboard_in, records))
        fail("the keyboard socket refused a batch");
    ++batches_sent;
}

// One record from the device within `timeout_ms`; reports are counted as
// their SYN_REPORT arrives.
bool receive_record(record& out, int timeout_ms)
{
    if (!next_record(device_out, out, timeout_ms))
        return false;
    if (out.type == EV_REL)
        report_has_motion = true;
    if (out == syn()) {
        ++(report_has_motion ? motion_reports : key_reports);
        report_has_motion = false;
    }
    return true;
}

void receive(int count)
{
    record r{};
    for (int i = 0; i < count; ++i) {
        if (!receive_record(r, record_timeout_ms))
            fail("the device reported fewer records than the stream asks for");
    }
}

void receive_for(clock_type::duration span)
{
    const auto end = clock_type::now() + span;
    record r{};
    while (clock_type::now() < end) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now());
        receive_record(r, static_cast<int>(left.count()) + 1);
    }
}

// Until the device has been quiet for `quiet_ms`.
void receive_until_quiet(int quiet_ms)
{
    record r{};
    while (receive_record(r, quiet_ms)) {
    }
}

long context_switches(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    FILE* status = fopen(path, "r");
    if (status == nullptr)
        fail("cannot read the command's /proc status");
    long total = 0;
    char line[256];
    long value = 0;
    while (fgets(line, sizeof line, status) != nullptr) {
        if (sscanf(line, "voluntary_ctxt_switches: %ld", &value) == 1 ||
            sscanf(line, "nonvoluntary_ctxt_switches: %ld", &value) == 1)
            total += value;
    }
    fclose(status);
    return total;
}

void start_command(char** command)
{
    packet_pair keyboard;
    packet_pair device;
    if (!open_packet_pair(keyboard) || !open_packet_pair(device))
        fail("no socketpair");
    command_pid = fork();
    if (command_pid < 0)
        fail("cannot fork");
    if (command_pid == 0) {
        // Handles 3 and 4 may be among the four just made: move every end
        // out of the way first.
        const int keyboard_end = fcntl(keyboard.daemon_end, F_DUPFD, 10);
        const int device_end = fcntl(device.daemon_end, F_DUPFD, 10);
        dup2(keyboard_end, 3);
        dup2(device_end, 4);
        for (int fd = 5; fd < 20; ++fd)
            close(fd);
        execvp(command[0], command);
        fprintf(stderr, "bench_driver: cannot run %s: %s\n", command[0], strerror(errno));
        _exit(127);
    }
    close(keyboard.daemon_end);
    close(device.daemon_end);
    keyboard_in = keyboard.test_end;
    device_out = device.test_end;
}

void mouse_mode_on()
{
    play({key(KEY_OPTION, 1), syn()});
    receive(2);
    play({key(KEY_OPTION, 0), syn()});
    receive(2);
}

// One LED change given back on the device's handle, and the report it
// becomes on the keyboard's.
void pass_light(int32_t value)
{
    if (!send_batch(device_out, {{EV_LED, LED_CAPSL, value}}))
        fail("the device socket refused a light");
    pollfd watch{keyboard_in, POLLIN, 0};
    if (poll(&watch, 1, record_timeout_ms) != 1)
        fail("the keyboard got no light");
    const std::vector<record> got = drain(keyboard_in);
    if (got != std::vector<record>{{EV_LED, LED_CAPSL, value}, syn()})
        fail("the keyboard got another light than the one given back");
    ++light_reports;
}

// Wake-ups over `ms` once the loop has handled a batch and gone back to
// waiting.
double wakeups_per_second(long ms)
{
    const long before = context_switches(command_pid);
    const auto started = clock_type::now();
    receive_for(std::chrono::milliseconds(ms));
    const long after = context_switches(command_pid);
    const double seconds = std::chrono::duration<double>(clock_type::now() - started).count();
    return static_cast<double>(after - before) / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || std::string_view(argv[3]) != "--") {
        fprintf(stderr, "usage: bench_driver keys|motion|ticks|idle|idle-mouse|lights AMOUNT -- "
                        "COMMAND...\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    const std::string_view scenario = argv[1];
    const long amount = atol(argv[2]);
    start_command(argv + 4);

    double wakeups = -1;
    if (scenario == "keys") {
        for (long i = 0; i < amount; ++i) {
            play({msc(30), key(KEY_A, static_cast<int32_t>(i % 2 == 0)), syn()});
            receive(2);
        }
    } else if (scenario == "motion") {
        mouse_mode_on();
        for (long i = 0; i < amount; ++i) {
            play({key(KEY_RIGHT, 2), syn()});
            receive(3);
        }
    } else if (scenario == "ticks") {
        mouse_mode_on();
        play({key(KEY_RIGHT, 1), syn()});
        receive(3);
        receive_for(std::chrono::milliseconds(amount));
        play({key(KEY_RIGHT, 0), syn()});
        receive_until_quiet(500);
    } else if (scenario == "idle" || scenario == "idle-mouse") {
        if (scenario == "idle-mouse")
            mouse_mode_on();
        play({key(KEY_A, 1), syn()});
        receive(2);
        wakeups = wakeups_per_second(amount);
    } else if (scenario == "lights") {
        for (long i = 0; i < amount; ++i)
            pass_light(static_cast<int32_t>(i % 2 == 0));
    } else {
        fail("unknown scenario");
    }

    play({key(KEY_LEFTCTRL, 1), key(KEY_OPTION, 1)});
    receive(4);
    int status = 0;
    if (waitpid(command_pid, &status, 0) != command_pid)
        fail("lost the command");
    printf("batches=%ld key_records=%ld key_reports=%ld motion_reports=%ld light_reports=%ld "
           "wakeups_per_s=%.2f status=%d\n",
           batches_sent, key_records_sent, key_reports, motion_reports, light_reports, wakeups,
           WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
