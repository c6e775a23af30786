// Start-up that cannot succeed: each row breaks one thing the daemon needs,
// runs it as a user would, and puts the thing back.

#include <unistd.h>

#include "daemon_fixture.hpp"
#include "input_nodes.hpp"
#include "suite.hpp"

namespace vm {
namespace {

struct startup_case {
    const char* name;
    std::vector<std::string> args;
    const char* missing_node;  // removed for the run, or nullptr
    int want_status;
    const char* want_out;
    const char* want_err;
};

const std::vector<startup_case> startup_table = {
    {"start-up: no uinput node", {}, "/dev/input/uinput", 1, "Could not open uinput.\n", ""},
    {"start-up: no keyboard node", {}, "/dev/input/event0", 1, "",
     "Could not open keyboard /dev/input/event0: No such file or directory\n"},
    {"start-up: rate 0", {"0"}, nullptr, 2, "", "usage: tavrex-mouse [repeat-rate-hz]\n"},
    {"start-up: a rate that is not a number", {"fast"}, nullptr, 2, "", "usage: tavrex-mouse [repeat-rate-hz]\n"},
};

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
}

}  // namespace

void startup_failure_cases(suite_context& suite) {
    for (const auto& row : startup_table)
        suite.run(row.name, [&] {
            if (row.missing_node) unlink(row.missing_node);
            child_process daemon(suite.daemon, row.args);
            const bool ended = daemon.wait_exit(after(reply_limit));
            make_daemon_nodes(suite.keyboard);
            if (!ended) throw failure("the daemon kept running");
            const std::string seen = daemon.how_it_ended() + ", stdout " + quoted(daemon.out()) + ", stderr " +
                                     quoted(daemon.err());
            if (daemon.exit_status() != row.want_status || daemon.out() != row.want_out || daemon.err() != row.want_err)
                throw failure(seen);
            // The process is gone, so its uinput handle is closed; a device
            // still listed now would be one the kernel kept.
            if (!find_event_device(daemon_device_name).empty()) throw failure(seen + ", and its device is still there");
            return seen;
        });
}

}  // namespace vm
