// A command line with a bad key, action or option never starts the daemon:
// the usage line and one line naming the bad word on stderr, status 2, and
// no device, not even for a moment (the kernel's uevents would announce
// one), with the keyboard left free for everyone.

#include <algorithm>

#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/device_watch.hpp"

namespace vm {
namespace {

const std::string usage_line = "usage: tavrex-mouse [--keyboard PATH] [--toggle KEY] [--hold KEY] "
                               "[--bind KEY=ACTION]... [--mode-led LED] [repeat-rate-hz]\n";

struct bad_case {
    const char* name;
    std::vector<std::string> args;
    std::string fault_line; // the line after the usage line, without its end
};

const std::vector<bad_case> bad_table = {
    {"bad input: an unknown key name",
     {"--bind", "KEY_NOSUCH=left-button"},
     "unknown key: KEY_NOSUCH"},
    {"bad input: an unknown toggle name", {"--toggle", "menukey"}, "unknown key: menukey"},
    {"bad input: an unknown key: target", {"--bind", "KEY_F=key:nosuch"}, "unknown key: nosuch"},
    {"bad input: code 0", {"--bind", "0=left-button"}, "unknown key: 0"},
    {"bad input: a code above KEY_MAX",
     {"--bind", std::to_string(KEY_MAX + 1) + "=left-button"},
     "unknown key: " + std::to_string(KEY_MAX + 1)},
    {"bad input: an unknown action", {"--bind", "KEY_SPACE=click"}, "unknown action: click"},
    {"bad input: --bind without =", {"--bind", "KEY_SPACE"}, "--bind needs KEY=ACTION: KEY_SPACE"},
    {"bad input: the toggle bound after --toggle",
     {"--toggle", "KEY_COMPOSE", "--bind", "KEY_COMPOSE=left-button"},
     "the toggle key cannot be bound: KEY_COMPOSE"},
    {"bad input: the toggle bound before --toggle",
     {"--bind", "compose=scroll-up", "--toggle=KEY_COMPOSE"},
     "the toggle key cannot be bound: compose"},
    {"bad input: the default toggle bound",
     {"--bind", "option=self"},
     "the toggle key cannot be bound: option"},
    {"bad input: --keyboards, an option that only begins with one",
     {"--keyboards", "/dev/input/event0"},
     "unknown option: --keyboards"},
    {"bad input: --helpme, an option that only begins with one",
     {"--helpme"},
     "unknown option: --helpme"},
};

// The rows' "no device appeared" means something only if the watch sees a
// device that comes and goes at once.
std::string watch_sees_a_device(suite_context& suite)
{
    const std::string probe_name = "Tavrex Probe Keyboard";
    device_watch watch;
    {
        source_keyboard probe(suite.keyboard.uinput_path(), probe_name);
    }
    const auto added = watch.added_input_devices();
    if (std::find(added.begin(), added.end(), probe_name) == added.end())
        throw failure("the watch missed \"" + probe_name + "\"; it saw " +
                      std::to_string(added.size()) + " other devices");
    return "\"" + probe_name + "\" seen after it had gone";
}

std::string refused(suite_context& suite, const bad_case& row)
{
    device_watch watch;
    child_process daemon(suite.daemon, row.args);
    if (!daemon.wait_exit(after(reply_limit)))
        throw failure("the daemon kept running");
    const std::string seen = daemon.how_it_ended() + ", stdout " + quoted(daemon.out()) +
                             ", stderr " + quoted(daemon.err());
    if (daemon.exit_status() != 2 || !daemon.out().empty() ||
        daemon.err() != usage_line + row.fault_line + "\n")
        throw failure(seen);
    const auto added = watch.added_input_devices();
    if (std::find(added.begin(), added.end(), daemon_device_name) != added.end())
        throw failure(seen + ", but a device \"" + daemon_device_name + "\" was made");
    expect_nothing_left(suite.keyboard);
    return seen + ", no device made, keyboard free";
}

} // namespace

void bad_binding_cases(suite_context& suite)
{
    suite.run("bad input: the uevent watch sees a device made and removed at once",
              [&] { return watch_sees_a_device(suite); });
    for (const auto& row : bad_table)
        suite.run(row.name, [&] { return refused(suite, row); });
}

} // namespace vm
