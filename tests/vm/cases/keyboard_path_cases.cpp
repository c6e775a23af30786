// The keyboard named with --keyboard, at a node other than event0, and with
// no /dev/input/event0 at all, as on a device whose event0 is a power button
// or missing: keys flow, the grab holds on that node and goes with the
// daemon. A path with no keyboard behind it is a start-up failure (its rows
// are in startup_failure_cases.cpp).

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/event_reader.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

// Where udev links a built-in keyboard, relative as udev makes its links.
const std::string link_dir = "/dev/input/by-path";
const std::string keypad_link = link_dir + "/platform-tavrex-keypad-event-kbd";

enum class node_kind {
    link,  // a by-path link to an eventN node
    plain, // the eventN node itself
};

enum class arg_form {
    separate,   // --keyboard PATH
    joined,     // --keyboard=PATH
    after_rate, // 50 --keyboard PATH
};

std::vector<std::string> arguments(arg_form form, const std::string& path)
{
    switch (form) {
    case arg_form::separate: return {"--keyboard", path};
    case arg_form::joined: return {"--keyboard=" + path};
    case arg_form::after_rate: return {"50", "--keyboard", path};
    }
    return {};
}

// The source keyboard at an eventN node of its own name, and at a link to
// it if asked, with event0 gone; event0 comes back however the case ends.
class keyboard_elsewhere {
public:
    keyboard_elsewhere(source_keyboard& keyboard, node_kind kind) : keyboard_(keyboard)
    {
        // On a machine with no input device of its own the source keyboard
        // itself is event0, and the case is about any other number.
        const std::string event = keyboard.event() == "event0" ? "event9" : keyboard.event();
        node_ = "/dev/input/" + event;
        unlink(keyboard_node);
        make_char_node(node_, keyboard.numbers());
        if (kind == node_kind::link) {
            std::filesystem::create_directories(link_dir);
            unlink(keypad_link.c_str());
            if (symlink(("../" + event).c_str(), keypad_link.c_str()) != 0)
                throw failure("symlink " + keypad_link + ": " + std::strerror(errno));
            link_ = keypad_link;
        }
    }
    ~keyboard_elsewhere()
    {
        if (!link_.empty())
            unlink(link_.c_str());
        unlink(node_.c_str());
        try {
            make_daemon_nodes(keyboard_);
        } catch (const failure& fault) {
            std::printf("%s could not be made again: %s\n", keyboard_node, fault.what());
        }
    }
    keyboard_elsewhere(const keyboard_elsewhere&) = delete;
    keyboard_elsewhere& operator=(const keyboard_elsewhere&) = delete;

    // The path a user gives the daemon.
    const std::string& path() const { return link_.empty() ? node_ : link_; }

private:
    source_keyboard& keyboard_;
    std::string node_;
    std::string link_;
};

struct path_case {
    const char* name;
    node_kind kind;
    arg_form form;
    // The rate's interval, for a row that gives one, checked on a held arrow.
    std::int64_t interval_us = 0;
};

const std::vector<path_case> path_table = {
    {"keyboard path: a by-path link, --keyboard PATH", node_kind::link, arg_form::separate},
    {"keyboard path: a by-path link, --keyboard=PATH", node_kind::link, arg_form::joined},
    {"keyboard path: a plain eventN, --keyboard PATH", node_kind::plain, arg_form::separate},
    {"keyboard path: a plain eventN, --keyboard=PATH", node_kind::plain, arg_form::joined},
    {"keyboard path: a by-path link after the rate, 50 --keyboard PATH", node_kind::link,
     arg_form::after_rate, 20000},
};

constexpr std::int64_t default_interval_us = 50000;

std::string ms(std::int64_t us)
{
    return std::to_string(us / 1000) + "." + std::to_string(us % 1000 / 100) + " ms";
}

// Holds an arrow in mouse mode for half a second and returns the shortest
// gap between two steps. A step never comes early, so a gap below the
// default interval shows that the rate given is in force, however late a
// loaded machine makes the others.
std::int64_t shortest_step_gap(daemon_fixture& daemon, source_keyboard& keyboard)
{
    keyboard.send({key(KEY_RIGHT, 1)});
    std::vector<timed_report> got;
    const deadline end = after(milliseconds(500));
    while (auto next = daemon.reader().next(end))
        got.push_back(*next);
    keyboard.send({key(KEY_RIGHT, 0)});
    daemon.round_trip({});
    if (got.size() < 2)
        throw failure("the held arrow did not repeat: " + describe(untimed(got)));
    std::int64_t shortest = INT64_MAX;
    for (std::size_t i = 1; i < got.size(); ++i)
        shortest = std::min(shortest, got[i].time_us - got[i - 1].time_us);
    return shortest;
}

std::string at_another_path(suite_context& suite, const path_case& row)
{
    keyboard_elsewhere nodes(suite.keyboard, row.kind);
    const std::string& path = nodes.path();
    daemon_fixture daemon(suite.keyboard, suite.daemon, arguments(row.form, path),
                          readiness::answering, nullptr, path);
    // Another program opening the keyboard by the same path. The daemon
    // answers, so it has grabbed the node already.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw failure("open " + path + " a second time: " + std::strerror(errno));
    event_reader other(fd);

    expect_reports(daemon.round_trip({{key(KEY_H, 1)}, {key(KEY_H, 0)}}),
                   {{key(KEY_H, 1)}, {key(KEY_H, 0)}});
    daemon.enter_mouse_mode();
    expect_reports(daemon.round_trip({{key(KEY_STOPCD, 1)}, {key(KEY_STOPCD, 0)}}),
                   {{key(BTN_LEFT, 1)}, {key(BTN_LEFT, 0)}});
    std::string rate;
    if (row.interval_us != 0) {
        const std::int64_t shortest = shortest_step_gap(daemon, suite.keyboard);
        rate = ", shortest step of a held arrow " + ms(shortest);
        // Timer slack only ever delays a step; allow for the stamps' rounding.
        if (shortest < row.interval_us - row.interval_us / 200 || shortest >= default_interval_us)
            throw failure("the rate is not in force" + rate + ", want " + ms(row.interval_us) +
                          " or a little more");
    }
    // The kernel hands a packet to every client inside the write that sends
    // it, so once the daemon has answered, this reader has all it would get.
    if (const auto seen = other.take_ready(); !seen.empty())
        throw failure("another reader of " + path + " got " + describe(seen.front().records) +
                      " while the daemon ran");
    if (ioctl(fd, EVIOCGRAB, 1) == 0 || errno != EBUSY)
        throw failure("a second grab of " + path + " was not refused with EBUSY");

    daemon.quit();
    other.take_ready(); // the chord's releases, sent once the daemon had gone
    suite.keyboard.tap(KEY_G);
    const auto seen_after = other.take_ready();
    if (seen_after.size() != 1 ||
        seen_after.front().records != report{key(KEY_G, 1), key(KEY_G, 0)})
        throw failure("after the quit another reader of " + path + " got " +
                      describe(untimed({seen_after.begin(), seen_after.end()})) +
                      " for a tap of KEY_G");
    if (ioctl(fd, EVIOCGRAB, 1) != 0)
        throw failure("after the quit " + path + " could not be grabbed: " + std::strerror(errno));
    ioctl(fd, EVIOCGRAB, 0);
    expect_nothing_left(suite.keyboard);
    const std::string node = std::filesystem::canonical(path).string();
    return "event0 absent, daemon on " + (node == path ? path : path + " -> " + node) +
           ": keys and the left button came through" + rate +
           ", another reader got nothing and EBUSY for its grab, and both after the quit";
}

} // namespace

void keyboard_path_cases(suite_context& suite)
{
    for (const auto& row : path_table)
        suite.run(row.name, [&] { return at_another_path(suite, row); });
}

} // namespace vm
