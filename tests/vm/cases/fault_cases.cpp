// The daemon ended or disturbed from outside: killed, its keyboard pulled
// away, a second instance beside it. Whatever happens, the keyboard must
// type for everyone again afterwards and no device of the daemon's be left.

#include <fcntl.h>
#include <signal.h>

#include <cstring>

#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/event_reader.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

// What the daemon may use from the removal to its end: far more than a
// message and an exit take under emulation, far less than a daemon spinning
// on a dead handle burns before the deadline.
constexpr auto cpu_limit = milliseconds(500);

std::string ms(microseconds span)
{
    return std::to_string(span.count() / 1000) + " ms";
}

// A signal has no handler in the daemon, so its shutdown never runs: the
// kernel removes the device and drops the grab as it closes the handles.
// A key held at that moment must not stay down for the other programs.
struct signal_case {
    const char* name;
    int signal;
};

const std::vector<signal_case> signal_table = {
    {"fault: SIGTERM with a key down", SIGTERM},
    {"fault: SIGKILL with a key down", SIGKILL},
};

std::string killed(suite_context& suite, const signal_case& row)
{
    event_reader other(open_event_device(suite.keyboard.event(), O_RDONLY | O_NONBLOCK));
    {
        daemon_fixture daemon(suite.keyboard, suite.daemon, {});
        other.take_ready(); // markers tapped before the grab
        expect_reports(daemon.round_trip({{key(KEY_Z, 1)}}), {{key(KEY_Z, 1)}});
        kill(daemon.process().pid(), row.signal);
        if (!daemon.process().wait_exit(after(reply_limit)))
            throw failure("the daemon outlived " + std::string(strsignal(row.signal)));
        const std::string want = "killed by signal " + std::to_string(row.signal);
        if (daemon.process().how_it_ended() != want)
            throw failure("want " + want + ", got " + daemon.process().how_it_ended());
    }
    if (const auto seen = other.take_ready(); !seen.empty())
        throw failure("another reader got " + describe(seen.front().records) +
                      " while the daemon held the keyboard");
    suite.keyboard.send({key(KEY_Z, 0)});
    const auto release = other.take_ready();
    if (release.size() != 1 || release.front().records != report{key(KEY_Z, 0)})
        throw failure("another reader got " + describe(untimed({release.begin(), release.end()})) +
                      " for the release of the held key");
    expect_nothing_left(suite.keyboard);
    return "device gone with the process, the release of the held key reached another reader, "
           "keyboard free";
}

// Its handle reads ENODEV once the keyboard is gone, in mouse mode after the
// wait has said the handle is ready; either way the daemon must say so,
// remove its device and end, not go round its loop on a dead handle.
struct removal_case {
    const char* name;
    bool mouse_mode;
};

const std::vector<removal_case> removal_table = {
    {"fault: keyboard removed while keys pass through", false},
    {"fault: keyboard removed in mouse mode", true},
};

// A new keyboard for the cases after this one, however it ends.
class replug_at_end {
public:
    explicit replug_at_end(source_keyboard& keyboard) : keyboard_(keyboard) {}
    ~replug_at_end()
    {
        try {
            keyboard_.plug_in();
            make_daemon_nodes(keyboard_);
        } catch (const failure& fault) {
            std::printf("the source keyboard could not be made again: %s\n", fault.what());
        }
    }
    replug_at_end(const replug_at_end&) = delete;
    replug_at_end& operator=(const replug_at_end&) = delete;

private:
    source_keyboard& keyboard_;
};

std::string keyboard_removed(suite_context& suite, const removal_case& row)
{
    std::string seen;
    {
        daemon_fixture daemon(suite.keyboard, suite.daemon, {});
        if (row.mouse_mode)
            daemon.enter_mouse_mode();
        replug_at_end replug(suite.keyboard);
        const auto pulled = steady::now();
        const microseconds cpu_before = daemon.process().cpu_time();
        suite.keyboard.unplug();
        child_process& process = daemon.process();
        if (!process.wait_exit(after(reply_limit)))
            throw failure("the daemon kept running without its keyboard (" + process.state() +
                          ", " + ms(process.cpu_time() - cpu_before) + " CPU since the removal)");
        const auto took = std::chrono::duration_cast<microseconds>(steady::now() - pulled);
        const microseconds cpu_after = process.cpu_time() - cpu_before;
        seen = process.how_it_ended() + ", stderr " + quoted(process.err()) + ", ended " +
               ms(took) + " after the removal, " + ms(cpu_after) + " CPU since it";
        if (process.exit_status() != 1 ||
            process.err() != "Keyboard read failed: No such device\n" || !process.out().empty())
            throw failure(seen + ", stdout \"" + process.out() + "\"");
        if (cpu_after > cpu_limit)
            throw failure(seen + ": spinning");
    }
    expect_nothing_left(suite.keyboard);
    return seen;
}

// A second instance finds the keyboard grabbed; it is meant to run on
// without the grab. While the first holds the keyboard the second reads
// nothing, so each key is typed once; once the first has gone, nobody holds
// the grab and every key reaches the other programs straight from the
// keyboard and once more through the second instance's device.
std::string second_instance(suite_context& suite)
{
    event_reader other(open_event_device(suite.keyboard.event(), O_RDONLY | O_NONBLOCK));
    daemon_fixture first(suite.keyboard, suite.daemon, {});
    // It cannot answer through the first one's grab; asleep in its read, it
    // has come through its grab attempt and its loop is running.
    daemon_fixture second(suite.keyboard, suite.daemon, {}, readiness::keyboard_open, &first);
    if (!wait_until(after(start_limit), [&] { return second.process().asleep_in("evdev_read"); })) {
        second.process().wait_exit(steady::now());
        throw failure("the second instance never settled in its read (" +
                      (second.process().running() ? second.process().state()
                                                  : second.process().how_it_ended()) +
                      ", stderr \"" + second.process().err() + "\")");
    }
    other.take_ready(); // markers tapped before the first one's grab

    const packets keys = {{key(KEY_A, 1)}, {key(KEY_A, 0)}, {key(KEY_S, 1), key(KEY_S, 0)}};
    const std::vector<report> typed = {
        {key(KEY_A, 1)}, {key(KEY_A, 0)}, {key(KEY_S, 1)}, {key(KEY_S, 0)}};
    expect_reports(first.round_trip(keys), typed);
    // Had any key reached the second, it would be awake or have sent it on.
    if (!wait_until(after(reply_limit), [&] { return second.process().asleep_in("evdev_read"); }))
        throw failure("the second instance woke while the first held the grab (" +
                      second.process().state() + ")");
    const auto second_got = second.reader().take_ready();
    if (!second_got.empty())
        throw failure("the second instance's device got " + describe(second_got.front().records) +
                      " beside the first");
    if (const auto seen = other.take_ready(); !seen.empty())
        throw failure("another reader got " + describe(seen.front().records) +
                      " while the first held the grab");

    first.quit();
    other.take_ready(); // the chord's releases, sent once the first had gone
    expect_reports(second.round_trip({{key(KEY_D, 1)}, {key(KEY_D, 0)}}),
                   {{key(KEY_D, 1)}, {key(KEY_D, 0)}});
    std::vector<report> straight;
    for (const auto& seen : other.take_ready())
        if (!seen.records.empty() && seen.records.front().code == KEY_D)
            straight.push_back(seen.records);
    expect_reports(straight, {{key(KEY_D, 1)}, {key(KEY_D, 0)}});
    second.quit();
    expect_nothing_left(suite.keyboard);
    return "each key once, through the first; after it quit, KEY_D reached another reader straight "
           "from the keyboard "
           "and again through the second's device; the second quit on the chord";
}

} // namespace

void fault_cases(suite_context& suite)
{
    for (const auto& row : signal_table)
        suite.run(row.name, [&] { return killed(suite, row); });
    suite.run("fault: a second instance beside the first", [&] { return second_instance(suite); });
    for (const auto& row : removal_table)
        suite.run(row.name, [&] { return keyboard_removed(suite, row); });
}

} // namespace vm
