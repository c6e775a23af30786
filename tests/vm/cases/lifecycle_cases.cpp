// The daemon's hold on the keyboard and its way out: the exclusive grab
// while it runs, and the quit chord that removes its device and ends it.

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/event_reader.hpp"
#include "harness/held_key.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

std::string grab(suite_context& suite)
{
    // Ready means answering, so the daemon has made its grab, which comes
    // before its first read.
    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    // A second client of the node the daemon opened, as any other program on
    // the device would open it.
    const int fd = open(keyboard_node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw failure("cannot open /dev/input/event0 a second time");
    event_reader second(fd);

    // The kernel hands a packet to every client inside the write that sends
    // it, so once the daemon has answered, the second reader has all it ever
    // gets of that packet.
    expect_reports(daemon.round_trip({{key(KEY_G, 1)}, {key(KEY_G, 0)}}),
                   {{key(KEY_G, 1)}, {key(KEY_G, 0)}});
    const auto seen_while_grabbed = second.take_ready();
    if (!seen_while_grabbed.empty())
        throw failure("a second reader saw " + describe(seen_while_grabbed.front().records) +
                      " while the daemon ran");
    if (ioctl(fd, EVIOCGRAB, 1) == 0 || errno != EBUSY)
        throw failure("a second grab was not refused with EBUSY");

    daemon.quit();
    second.take_ready(); // the chord's own keys, sent while the grab was going away
    suite.keyboard.send({key(KEY_G, 1)});
    suite.keyboard.send({key(KEY_G, 0)});
    std::vector<report> seen_after;
    const deadline end = after(reply_limit);
    while (seen_after.size() < 2)
        if (auto next = second.next(end))
            seen_after.push_back(next->records);
        else
            break;
    expect_reports(seen_after, {{key(KEY_G, 1)}, {key(KEY_G, 0)}});
    return "nothing reached a second reader while the daemon ran, a second grab got EBUSY, keys "
           "arrive after the quit";
}

// The chord and three keys after it in one packet, so they reach the daemon
// in one batch: the chord has switched mouse mode off, so page up is itself.
std::string quit_chord(suite_context& suite)
{
    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    daemon.enter_mouse_mode();
    const auto got = untimed(daemon.quit({key(KEY_LEFTCTRL, 1), key(KEY_OPTION, 1),
                                          key(KEY_PAGEUP, 1), key(KEY_PAGEUP, 0), key(KEY_Q, 1),
                                          key(KEY_Q, 0), key(KEY_W, 1), key(KEY_W, 0)}));
    expect_reports(got, {{key(KEY_LEFTCTRL, 1)},
                         {key(KEY_PAGEUP, 1)},
                         {key(KEY_PAGEUP, 0)},
                         {key(KEY_Q, 1)},
                         {key(KEY_Q, 0)},
                         {key(KEY_W, 1)},
                         {key(KEY_W, 0)}});
    return "keys after the chord in the same packet passed unchanged, device removed, exit status "
           "0, no output";
}

// Keys that reach the daemon's device, and none of them another reader:
// the grab holds.
void expect_grabbed(daemon_fixture& daemon, event_reader& other)
{
    other.take_ready();
    expect_reports(daemon.round_trip({{key(KEY_G, 1)}, {key(KEY_G, 0)}}),
                   {{key(KEY_G, 1)}, {key(KEY_G, 0)}});
    if (const auto seen = other.take_ready(); !seen.empty())
        throw failure("after the grab another reader still got " + describe(seen.front().records));
}

// The Enter that started the daemon from a shell is still down when it
// opens the keyboard. Until that key is up the keyboard must stay shared:
// the release, and every key typed meanwhile, reach the other programs and
// are not forwarded a second time; the grab comes after.
std::string key_held_at_start(suite_context& suite)
{
    event_reader other(open_event_device(suite.keyboard.event(), O_RDONLY | O_NONBLOCK));
    key_held enter(suite.keyboard, KEY_ENTER);
    other.take_ready();
    daemon_fixture daemon(suite.keyboard, suite.daemon, {}, readiness::keyboard_open);

    // Taps paced through the hold: each one that another reader gets shows
    // that no grab has come yet.
    const deadline hold_end = after(milliseconds(300));
    int taps = 0;
    do {
        // The kernel hands the tap to every reader inside the write.
        suite.keyboard.tap(KEY_L);
        const auto seen = other.take_ready();
        if (seen.size() != 1 || seen.front().records != report{key(KEY_L, 1), key(KEY_L, 0)})
            throw failure("with enter still down, tap " + std::to_string(taps + 1) +
                          " of KEY_L reached another reader as " +
                          describe(untimed({seen.begin(), seen.end()})) + ": grabbed too early");
        ++taps;
        wait_until(std::min(hold_end, after(milliseconds(50))), [] { return false; });
    } while (steady::now() < hold_end);

    enter.release();
    const auto release_seen = other.take_ready();
    if (release_seen.size() != 1 || release_seen.front().records != report{key(KEY_ENTER, 0)})
        throw failure("another reader did not get the release of enter alone; got " +
                      describe(untimed({release_seen.begin(), release_seen.end()})));

    const auto early = daemon.wait_until_answering();
    if (!early.empty())
        throw failure("the daemon forwarded what came before its grab: " + describe(early));
    expect_grabbed(daemon, other);
    daemon.quit();
    return "enter held 300 ms: " + std::to_string(taps) +
           " taps meanwhile and the release reached another reader, none was forwarded, then the "
           "grab";
}

// A key that stays down must not keep the daemon from ever grabbing: it
// waits 200 polls 10 ms apart, so never less than 2 s, and then grabs. The
// top of the window is loose on purpose: an emulated VM on a loaded host
// oversleeps every poll, and what it must catch is a wait without end.
constexpr auto bound_least = milliseconds(2000);
constexpr auto bound_most = milliseconds(8000);

std::string key_held_past_bound(suite_context& suite)
{
    event_reader other(open_event_device(suite.keyboard.event(), O_RDONLY | O_NONBLOCK));
    key_held held(suite.keyboard, KEY_ENTER);
    const auto started = steady::now();
    daemon_fixture daemon(suite.keyboard, suite.daemon, {}, readiness::keyboard_open);
    // The markers tapped until it answers come 100 ms apart, which is the
    // resolution of the time taken; the slack above is for a loaded machine.
    const auto early = daemon.wait_until_answering();
    const auto waited = std::chrono::duration_cast<milliseconds>(steady::now() - started);
    if (!early.empty())
        throw failure("the daemon forwarded what came before its grab: " + describe(early));
    const std::string window =
        std::to_string(bound_least.count()) + "-" + std::to_string(bound_most.count()) + " ms";
    if (waited < bound_least || waited > bound_most)
        throw failure("the daemon answered " + std::to_string(waited.count()) +
                      " ms after its start, want " + window);
    expect_grabbed(daemon, other);

    // The price of the bound: the release now goes to the daemon alone, and
    // its device never had the key down, so nobody sees it.
    other.take_ready();
    held.release();
    const bool release_seen = !other.take_ready().empty();
    daemon.quit();
    return "grabbed with enter still down, " + std::to_string(waited.count()) +
           " ms after the start (bounds " + window + "); " +
           (release_seen ? "another reader saw the release"
                         : "the release reached no other reader");
}

} // namespace

void lifecycle_cases(suite_context& suite)
{
    suite.run("grab: only the daemon reads the keyboard while it runs",
              [&] { return grab(suite); });
    suite.run("start-up: a key held at start is released before the grab",
              [&] { return key_held_at_start(suite); });
    suite.run("start-up: a key held past 2 s is grabbed anyway",
              [&] { return key_held_past_bound(suite); });
    suite.run("quit chord from mouse mode, with keys after it in the same packet",
              [&] { return quit_chord(suite); });
}

} // namespace vm
