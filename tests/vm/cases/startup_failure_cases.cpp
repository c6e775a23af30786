// Start-up that cannot succeed: each row breaks one thing the daemon needs
// (or names a keyboard that is not there), runs it as a user would, and
// puts the thing back.

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

enum class breakage {
    none,
    removed,
    // /dev/null's numbers in its place: it opens, but answers no request
    // of evdev or uinput and reads as end of file.
    null_device,
    // A by-path link to a node that is gone, as udev leaves none but a
    // user's stale configuration may name.
    dangling_link,
};

struct startup_case {
    const char* name;
    std::vector<std::string> args;
    const char* node; // the node broken for the run, or nullptr
    breakage how;
    int want_status;
    const char* want_out;
    std::string want_err;
    // Run in the daemon's process before its exec.
    void (*before_exec)() = nullptr;
};

// Root with every capability but CAP_SETUID: it holds capabilities, so it
// must give up its user, and cannot.
void without_setuid()
{
    prctl(PR_CAPBSET_DROP, CAP_SETUID, 0, 0, 0);
}

const std::vector<startup_case> startup_table = {
    {"start-up: no uinput node",
     {},
     "/dev/input/uinput",
     breakage::removed,
     1,
     "Could not open uinput.\n",
     ""},
    {"start-up: the uinput node is another device",
     {},
     "/dev/input/uinput",
     breakage::null_device,
     1,
     "",
     "Error creating Device\n"},
    {"start-up: no keyboard node",
     {},
     "/dev/input/event0",
     breakage::removed,
     1,
     "",
     "Could not open keyboard /dev/input/event0: No such file or directory\n"},
    {"start-up: the keyboard node is another device",
     {},
     "/dev/input/event0",
     breakage::null_device,
     1,
     "",
     "Keyboard read failed: end of file\n"},
    {"start-up: rate 0",
     {"0"},
     nullptr,
     breakage::none,
     2,
     "",
     "usage: tavrex-mouse [--keyboard PATH] [--toggle KEY] [--hold KEY] [--bind KEY=ACTION]... "
     "[--mode-led LED] [repeat-rate-hz]\n"},
    {"start-up: a rate that is not a number",
     {"fast"},
     nullptr,
     breakage::none,
     2,
     "",
     "usage: tavrex-mouse [--keyboard PATH] [--toggle KEY] [--hold KEY] [--bind KEY=ACTION]... "
     "[--mode-led LED] [repeat-rate-hz]\n"},
    {"start-up: root without CAP_SETUID cannot give up its user",
     {},
     nullptr,
     breakage::none,
     1,
     "",
     "Could not change to user and group " + std::to_string(TAVREX_UNPRIVILEGED_ID) +
         ": Operation not permitted\n",
     without_setuid},
    // event0 is there and is the suite's keyboard, so a daemon that fell
    // back to it would run.
    {"keyboard path: nothing at the path",
     {"--keyboard", "/dev/input/by-path/platform-tavrex-absent-event-kbd"},
     nullptr,
     breakage::none,
     1,
     "",
     "Could not open keyboard /dev/input/by-path/platform-tavrex-absent-event-kbd: No such "
     "file or directory\n"},
    {"keyboard path: a link whose node is gone",
     {"--keyboard=/dev/input/by-path/platform-tavrex-gone-event-kbd"},
     "/dev/input/by-path/platform-tavrex-gone-event-kbd",
     breakage::dangling_link,
     1,
     "",
     "Could not open keyboard /dev/input/by-path/platform-tavrex-gone-event-kbd: No such file "
     "or directory\n"},
};

// A start that cannot succeed says so at once. The key-release wait before
// the grab lasts up to 2 s while a key is down, and a keyboard node that
// cannot report its key state must not wait at all: the bound sits well
// below that wait and far above a start and exit under emulation.
constexpr auto failed_start_limit = milliseconds(1000);

void break_node(const startup_case& row)
{
    if (row.how == breakage::removed)
        unlink(row.node);
    if (row.how == breakage::null_device)
        make_char_node(row.node, makedev(1, 3));
    if (row.how == breakage::dangling_link) {
        const std::filesystem::path link = row.node;
        std::filesystem::create_directories(link.parent_path());
        unlink(row.node);
        if (symlink("../event99", row.node) != 0)
            throw failure(std::string("symlink ") + row.node + ": " + std::strerror(errno));
    }
}

} // namespace

void startup_failure_cases(suite_context& suite)
{
    for (const auto& row : startup_table)
        suite.run(row.name, [&] {
            break_node(row);
            const auto started = steady::now();
            child_process daemon(suite.daemon, row.args, capture::pipes, row.before_exec);
            const bool ended = daemon.wait_exit(after(reply_limit));
            const auto took = std::chrono::duration_cast<milliseconds>(steady::now() - started);
            if (row.how == breakage::dangling_link)
                unlink(row.node);
            make_daemon_nodes(suite.keyboard);
            if (!ended)
                throw failure("the daemon kept running");
            const std::string seen = daemon.how_it_ended() + ", stdout " + quoted(daemon.out()) +
                                     ", stderr " + quoted(daemon.err()) + ", after " +
                                     std::to_string(took.count()) + " ms";
            if (daemon.exit_status() != row.want_status || daemon.out() != row.want_out ||
                daemon.err() != row.want_err)
                throw failure(seen);
            if (took > failed_start_limit)
                throw failure(seen + ", more than " + std::to_string(failed_start_limit.count()) +
                              " ms");
            // The process is gone, so its uinput handle is closed; a device
            // still listed now would be one the kernel kept.
            if (!find_event_device(daemon_device_name).empty())
                throw failure(seen + ", and its device is still there");
            expect_nothing_left(suite.keyboard);
            return seen;
        });
}

} // namespace vm
