// Start-up that cannot succeed: each row breaks one thing the daemon needs,
// runs it as a user would, and puts the thing back.

#include <sys/sysmacros.h>
#include <unistd.h>

#include "daemon_fixture.hpp"
#include "input_nodes.hpp"
#include "left_behind.hpp"
#include "suite.hpp"

namespace vm {
namespace {

enum class breakage {
    none,
    removed,
    // /dev/null's numbers in its place: it opens, but answers no request
    // of evdev or uinput and reads as end of file.
    null_device,
};

struct startup_case {
    const char* name;
    std::vector<std::string> args;
    const char* node; // the node broken for the run, or nullptr
    breakage how;
    int want_status;
    const char* want_out;
    const char* want_err;
};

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
     "usage: tavrex-mouse [--keyboard PATH] [repeat-rate-hz]\n"},
    {"start-up: a rate that is not a number",
     {"fast"},
     nullptr,
     breakage::none,
     2,
     "",
     "usage: tavrex-mouse [--keyboard PATH] [repeat-rate-hz]\n"},
};

void break_node(const startup_case& row)
{
    if (row.how == breakage::removed)
        unlink(row.node);
    if (row.how == breakage::null_device)
        make_char_node(row.node, makedev(1, 3));
}

} // namespace

void startup_failure_cases(suite_context& suite)
{
    for (const auto& row : startup_table)
        suite.run(row.name, [&] {
            break_node(row);
            child_process daemon(suite.daemon, row.args);
            const bool ended = daemon.wait_exit(after(reply_limit));
            make_daemon_nodes(suite.keyboard);
            if (!ended)
                throw failure("the daemon kept running");
            const std::string seen = daemon.how_it_ended() + ", stdout " + quoted(daemon.out()) +
                                     ", stderr " + quoted(daemon.err());
            if (daemon.exit_status() != row.want_status || daemon.out() != row.want_out ||
                daemon.err() != row.want_err)
                throw failure(seen);
            // The process is gone, so its uinput handle is closed; a device
            // still listed now would be one the kernel kept.
            if (!find_event_device(daemon_device_name).empty())
                throw failure(seen + ", and its device is still there");
            expect_nothing_left(suite.keyboard);
            return seen;
        });
}

} // namespace vm
