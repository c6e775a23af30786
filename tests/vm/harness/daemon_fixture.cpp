/*
 * Starts the daemon against the source keyboard, sends it packets of keys and reads what comes out
 * on its virtual device. Start-up goes in steps: the old device gone, the new one found, the
 * keyboard opened, a reader attached and, unless the caller asked for less, a key answered. After
 * that each round trip ends with a marker key, whose return shows that the packets before it were
 * handled. quit sends the chord and checks how the daemon ended, and expect_nothing_left then
 * checks the system around it.
 */
#include "harness/daemon_fixture.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <filesystem>

#include "harness/input_nodes.hpp"

namespace vm {
namespace {

// Called from the initializer list, so the wait for the old device is over before the fork;
// otherwise the search by name could find the earlier run's device. child_process can be neither
// copied nor moved, and the returned object is built directly in process_.
child_process start_after_previous_gone(const std::string& daemon,
                                        const std::vector<std::string>& args, bool beside_another)
{
    if (!beside_another && !wait_until_gone(daemon_device_name, after(start_limit)))
        throw failure("a device \"" + daemon_device_name + "\" from an earlier run is still there");
    return child_process(daemon, args);
}

} // namespace

daemon_fixture::daemon_fixture(source_keyboard& keyboard, const std::string& daemon,
                               const std::vector<std::string>& args, readiness ready_when,
                               const daemon_fixture* beside, const std::string& keyboard_path)
    : keyboard_(keyboard), process_(start_after_previous_gone(daemon, args, beside != nullptr))
{
    // Handed to the search so that the instance already running is not taken for the new one.
    const std::string other_event = beside ? beside->event() : "";
    std::error_code unresolved;
    std::string opened_node = std::filesystem::canonical(keyboard_path, unresolved).string();
    if (unresolved)
        opened_node = keyboard_path;
    // The daemon registers its device before it opens the keyboard, and keys
    // sent before the open never reach it.
    const deadline end = after(start_limit);
    bool opened = false;
    wait_until(end, [&] {
        event_ = find_event_device(daemon_device_name, other_event);
        opened = !event_.empty() && process_.has_open(opened_node);
        // The comma expression tries to reap without blocking, so a daemon that dies at start ends
        // the wait at once and not after the whole start_limit.
        return opened || (process_.wait_exit(steady::now()), !process_.running());
    });
    if (!process_.running()) {
        // Reaped above without its output: both streams are at their end now.
        process_.wait_exit(after(reply_limit));
        throw failure("the daemon ended before it was ready (" + process_.how_it_ended() +
                      ", stdout \"" + process_.out() + "\", stderr \"" + process_.err() + "\")");
    }
    if (!opened)
        throw failure(event_.empty() ? "no device \"" + daemon_device_name + "\" appeared in time"
                                     : "the daemon never opened " + opened_node);
    // Opened before the fixture sends its first key, because an evdev reader gets only the events
    // that come after its open.
    reader_ = std::make_unique<event_reader>(open_event_device(event_, O_RDONLY | O_NONBLOCK));
    if (ready_when == readiness::answering) {
        const auto early = wait_until_answering();
        if (!early.empty())
            throw failure("before any key was sent the device reported " + describe(early));
    }
}

std::vector<report> daemon_fixture::wait_until_answering()
{
    try {
        // The wait knows only the keyboard and the reader; the daemon's state from /proc is added
        // here, where the process is known.
        return wait_for_answer(keyboard_, *reader_);
    } catch (const failure& fault) {
        throw failure(std::string(fault.what()) + " (daemon " + process_.state() + ")");
    }
}

std::vector<timed_report> daemon_fixture::timed_round_trip(const packets& sent)
{
    for (const auto& each : sent)
        keyboard_.send(each);
    // Goes down the same path as the packets and after them, so its answer comes behind theirs.
    keyboard_.tap(marker_key);

    std::vector<timed_report> got;
    const deadline end = after(reply_limit);
    const report marker_press{key(marker_key, 1)};
    const report marker_release{key(marker_key, 0)};
    while (auto next = reader_->next(end)) {
        // The whole report must equal the release. For a tapped KEY_A the reader gives A down, A
        // up, marker down, marker up: the last ends the loop, the third is popped, and two reports
        // are returned.
        if (next->records == marker_release) {
            // The marker's press is the report just before its release.
            if (!got.empty() && got.back().records == marker_press)
                got.pop_back();
            return got;
        }
        got.push_back(*next);
    }
    // Reaps a daemon that has just died, so that the message tells how it ended and does not call
    // it running.
    process_.wait_exit(steady::now());
    const std::string daemon_state =
        process_.running() ? "daemon " + process_.state() : process_.how_it_ended();
    throw failure("the marker key never came back (" +
                  std::string(reader_->gone() ? "device gone" : "no reply") + ", " + daemon_state +
                  "); got " + describe(untimed(got)));
}

std::vector<report> daemon_fixture::round_trip(const packets& sent)
{
    return untimed(timed_round_trip(sent));
}

void daemon_fixture::toggle_mouse_mode()
{
    const auto toggle = static_cast<std::uint16_t>(toggle_);
    // Press and release travel as two packets, and any report that comes back before the marker
    // counts as a failure.
    const auto got = round_trip({{key(toggle, 1)}, {key(toggle, 0)}});
    if (!got.empty())
        throw failure("switching mouse mode showed " + describe(got));
}

std::vector<timed_report> daemon_fixture::quit()
{
    return quit({key(KEY_LEFTCTRL, 1), key(static_cast<std::uint16_t>(toggle_), 1)});
}

std::vector<timed_report> daemon_fixture::quit(const packet& chord)
{
    keyboard_.send(chord);
    std::vector<timed_report> got;
    const deadline end = after(reply_limit);
    while (auto next = reader_->next(end))
        got.push_back(*next);
    // Let go of the chord's keys so the source keyboard starts the next case at rest.
    const bool device_gone = reader_->gone() && wait_until_event_gone(event_, after(reply_limit));
    const bool ended = process_.wait_exit(after(reply_limit));
    // Sent before any check below can throw, so a failed quit does not leave these two keys down
    // either.
    keyboard_.send({key(static_cast<std::uint16_t>(toggle_), 0), key(KEY_LEFTCTRL, 0)});
    // Removing a device, the kernel releases the keys still down on it (the
    // chord's left ctrl); whether a reader gets that report before the
    // device is gone is a race of the kernel's, so it is not the daemon's.
    if (!got.empty() &&
        std::all_of(got.back().records.begin(), got.back().records.end(),
                    [](const record& r) { return r.type == EV_KEY && r.value == 0; }))
        got.pop_back();

    // The checks run from the device to the process, its status and its output, so the message
    // names the earliest step that went wrong.
    if (!device_gone)
        throw failure("the device is still there after the quit chord; got " +
                      describe(untimed(got)));
    if (!ended)
        throw failure("the device went but the daemon did not end");
    // The status stays -1 for a daemon killed by a signal, so that case fails here too.
    if (process_.exit_status() != 0)
        throw failure("the daemon ended with " + process_.how_it_ended());
    if (!process_.out().empty() || !process_.err().empty())
        throw failure("the daemon printed stdout \"" + process_.out() + "\" stderr \"" +
                      process_.err() + "\"");
    return got;
}

void make_daemon_nodes(const source_keyboard& keyboard)
{
    make_char_node(keyboard_node, keyboard.numbers());
    make_uinput_node("/dev/input/uinput");
}

void expect_reports(const std::vector<report>& got, const std::vector<report>& want)
{
    if (got != want)
        throw failure("want " + describe(want) + "; got " + describe(got));
}

} // namespace vm

namespace vm {

void expect_nothing_left(source_keyboard& keyboard)
{
    if (!wait_until_gone(daemon_device_name, after(reply_limit)))
        throw failure("a device \"" + daemon_device_name + "\" is still there (" +
                      find_event_device(daemon_device_name) + ")");
    // A device the kernel failed to give an evdev node would show only here.
    if (const int count = listed_devices(daemon_device_name); count != 0)
        throw failure("/proc/bus/input/devices still lists " + std::to_string(count) + " \"" +
                      daemon_device_name + "\"");

    // A grab still held anywhere would keep the tap from this reader.
    event_reader other(open_event_device(keyboard.event(), O_RDONLY | O_NONBLOCK));
    // The kernel hands the tap, one packet, to every reader inside the write.
    keyboard.tap(KEY_K);
    // Exactly one report with both records is wanted, because the tap is one packet: no report
    // points to a grab, and a second would be a key from elsewhere.
    const auto seen = other.take_ready();
    const report tap{key(KEY_K, 1), key(KEY_K, 0)};
    if (seen.size() != 1 || seen.front().records != tap)
        throw failure("the source keyboard is not free: a new reader got " +
                      describe(untimed({seen.begin(), seen.end()})) + " for a tap of KEY_K");
}

std::vector<report> wait_for_answer(source_keyboard& keyboard, event_reader& reader)
{
    // Whatever the daemon does between opening the keyboard and its first
    // read, a marker it answers was read by its loop. Markers sent earlier
    // may be answered too, late; the sync key, sent once, tells where the
    // answers end.
    const deadline end = after(start_limit);
    // Gathers whatever is neither marker nor sync key, for the caller to judge.
    std::vector<report> got;
    const auto is_marker = [](const report& r) {
        return r == report{key(marker_key, 1)} || r == report{key(marker_key, 0)};
    };
    for (bool answered = false; !answered;) {
        if (steady::now() >= end)
            throw failure("the daemon never answered a key");
        keyboard.tap(marker_key);
        // Each report restarts the 100 ms, so a new marker goes out only after a quiet spell, and
        // std::min keeps the wait within the start limit. A daemon that begins reading after 350
        // ms finds four markers queued, sent at about 0, 100, 200 and 300 ms.
        while (auto next = reader.next(std::min(end, after(milliseconds(100))))) {
            answered = answered || is_marker(next->records);
            if (!is_marker(next->records))
                got.push_back(next->records);
        }
    }
    keyboard.tap(sync_key);
    const deadline sync_end = after(reply_limit);
    while (auto next = reader.next(sync_end)) {
        // The sync key was sent after every marker, so its release comes behind all their late
        // answers, and nothing of the start-up can follow it.
        if (next->records == report{key(sync_key, 0)})
            return got;
        if (!is_marker(next->records) && next->records != report{key(sync_key, 1)})
            got.push_back(next->records);
    }
    throw failure("the daemon answered once and then not again");
}

std::vector<report> settle(daemon_fixture& daemon)
{
    std::vector<report> got;
    const deadline end = after(reply_limit);
    for (;;) {
        // Sampled before the reader is emptied, and the order matters: if the daemon slept at this
        // point, its reports were already queued and the next loop takes them. Asked afterwards,
        // it could have written a report and gone to sleep in between, and that report would be
        // missed.
        const bool idle = daemon.process().asleep_in("evdev_read");
        for (auto& ready : daemon.reader().take_ready())
            got.push_back(std::move(ready.records));
        if (idle)
            return got;
        if (steady::now() >= end)
            throw failure("the daemon never went back to its read (" + daemon.process().state() +
                          ")");
        // Paces the polling at 5 ms, and a report that arrives sooner ends the pause and is kept.
        if (auto next = daemon.reader().next(after(milliseconds(5))))
            got.push_back(std::move(next->records));
    }
}

std::vector<int> keys_down(daemon_fixture& daemon)
{
    constexpr unsigned word = 8 * sizeof(unsigned long);
    // Rounded up to hold the bits 0 to KEY_MAX: with KEY_MAX 767 and 64-bit words, (767 + 64) / 64
    // gives 12 words, exactly 768 bits.
    unsigned long bits[(KEY_MAX + word) / word] = {};
    if (ioctl(daemon.reader().fd(), EVIOCGKEY(sizeof bits), bits) < 0)
        throw failure("EVIOCGKEY on the daemon's device failed");
    std::vector<int> down;
    // With 64-bit words, code 70 is bit 6 of word 1. Counting upwards returns the codes in
    // ascending order, not in the order the keys were pressed.
    for (unsigned code = 0; code <= KEY_MAX; ++code)
        if (bits[code / word] & (1UL << (code % word)))
            down.push_back(static_cast<int>(code));
    return down;
}

std::string key_names(const std::vector<int>& codes)
{
    if (codes.empty())
        return "none";
    std::string out;
    for (const int code : codes)
        out += (out.empty() ? "" : " ") + key_name(code);
    return out;
}

} // namespace vm
