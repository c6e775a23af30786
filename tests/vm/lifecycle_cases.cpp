// The daemon's hold on the keyboard and its way out: the exclusive grab
// while it runs, and the quit chord that removes its device and ends it.

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <memory>

#include "daemon_fixture.hpp"
#include "event_reader.hpp"
#include "input_nodes.hpp"
#include "suite.hpp"

namespace vm {
namespace {

std::string grab(suite_context& suite) {
    // Ready means answering, so the daemon has made its grab, which comes
    // before its first read.
    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    // A second client of the node the daemon opened, as any other program on
    // the device would open it.
    const int fd = open(keyboard_node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw failure("cannot open /dev/input/event0 a second time");
    event_reader second(fd);

    // The kernel hands a packet to every client inside the write that sends
    // it, so once the daemon has answered, the second reader has all it ever
    // gets of that packet.
    expect_reports(daemon.round_trip({{key(KEY_G, 1)}, {key(KEY_G, 0)}}), {{key(KEY_G, 1)}, {key(KEY_G, 0)}});
    const auto seen_while_grabbed = second.take_ready();
    if (!seen_while_grabbed.empty())
        throw failure("a second reader saw " + describe(seen_while_grabbed.front().records) + " while the daemon ran");
    if (ioctl(fd, EVIOCGRAB, 1) == 0 || errno != EBUSY) throw failure("a second grab was not refused with EBUSY");

    daemon.quit();
    second.take_ready();  // the chord's own keys, sent while the grab was going away
    suite.keyboard.send({key(KEY_G, 1)});
    suite.keyboard.send({key(KEY_G, 0)});
    std::vector<report> seen_after;
    const deadline end = after(reply_limit);
    while (seen_after.size() < 2)
        if (auto next = second.next(end)) seen_after.push_back(next->records); else break;
    expect_reports(seen_after, {{key(KEY_G, 1)}, {key(KEY_G, 0)}});
    return "nothing reached a second reader while the daemon ran, a second grab got EBUSY, keys arrive after the quit";
}

// The chord and three keys after it in one packet, so they reach the daemon
// in one batch: the chord has switched mouse mode off, so page up is itself.
std::string quit_chord(suite_context& suite) {
    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    daemon.enter_mouse_mode();
    const auto got = untimed(daemon.quit({key(KEY_LEFTCTRL, 1), key(KEY_OPTION, 1), key(KEY_PAGEUP, 1), key(KEY_PAGEUP, 0),
                                  key(KEY_Q, 1), key(KEY_Q, 0), key(KEY_W, 1), key(KEY_W, 0)}));
    expect_reports(got, {{key(KEY_LEFTCTRL, 1)},
                         {key(KEY_PAGEUP, 1)},
                         {key(KEY_PAGEUP, 0)},
                         {key(KEY_Q, 1)},
                         {key(KEY_Q, 0)},
                         {key(KEY_W, 1)},
                         {key(KEY_W, 0)}});
    return "keys after the chord in the same packet passed unchanged, device removed, exit status 0, no output";
}

// A key still down when the daemon starts, then released, and a key typed
// after, all once the daemon has the keyboard open but before its loop may
// run: what the keyboard sent after the open is the daemon's to forward.
std::string keys_during_startup(suite_context& suite) {
    suite.keyboard.send({key(KEY_X, 1)});
    std::unique_ptr<daemon_fixture> started;
    try {
        started = std::make_unique<daemon_fixture>(suite.keyboard, suite.daemon, std::vector<std::string>{},
                                                   readiness::keyboard_open);
    } catch (...) {
        suite.keyboard.send({key(KEY_X, 0)});
        throw;
    }
    daemon_fixture& daemon = *started;
    suite.keyboard.send({key(KEY_X, 0), key(KEY_L, 1), key(KEY_L, 0)});
    // The release of X is dropped by the kernel on the daemon's device,
    // which never had X down.
    const auto got = daemon.wait_until_answering();
    daemon.quit();
    expect_reports(got, {{key(KEY_L, 1)}, {key(KEY_L, 0)}});
    return "a key typed after the open came through";
}

}  // namespace

void lifecycle_cases(suite_context& suite) {
    suite.run("grab: only the daemon reads the keyboard while it runs", [&] { return grab(suite); });
    suite.run("start-up: keys sent once the keyboard is open are forwarded", [&] { return keys_during_startup(suite); });
    suite.run("quit chord from mouse mode, with keys after it in the same packet", [&] { return quit_chord(suite); });
}

}  // namespace vm
