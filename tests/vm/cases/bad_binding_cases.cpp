// A command line with a bad key, action or option never starts the daemon:
// the usage line and one line naming the bad word on stderr, status 2, and
// no device, not even for a moment (the kernel's uevents would announce
// one), with the keyboard left free for everyone. The same for a toggle or
// a hold key that the keyboard does not report: one line that names the
// key and the keyboard instead.

#include <algorithm>
#include <optional>

#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/device_watch.hpp"

namespace vm {
namespace {

const std::string usage_line = "usage: tavrex-mouse [--keyboard PATH] [--toggle KEY] [--hold KEY] "
                               "[--bind KEY=ACTION]... [--mode-led LED] [repeat-rate-hz]\n";

// Where the daemon is started: against the suite's keyboard, or, with
// --keyboard, against a keyboard without KEY_OPTION (a PC's) at this node.
const std::string pc_keyboard_node = "/dev/input/tavrex-pc-kbd";
enum class keyboard_used { suite, pc };

struct bad_case {
    const char* name;
    std::vector<std::string> args;
    std::string err; // all of standard error
    keyboard_used keyboard = keyboard_used::suite;
};

// The usage line, then the line that names the fault.
std::string usage_error(const std::string& fault_line)
{
    return usage_line + fault_line + "\n";
}

const std::vector<bad_case> bad_table = {
    {"bad input: an unknown key name",
     {"--bind", "KEY_NOSUCH=left-button"},
     usage_error("unknown key: KEY_NOSUCH")},
    {"bad input: an unknown toggle name",
     {"--toggle", "menukey"},
     usage_error("unknown key: menukey")},
    {"bad input: an unknown key: target",
     {"--bind", "KEY_F=key:nosuch"},
     usage_error("unknown key: nosuch")},
    {"bad input: code 0", {"--bind", "0=left-button"}, usage_error("unknown key: 0")},
    {"bad input: a code above KEY_MAX",
     {"--bind", std::to_string(KEY_MAX + 1) + "=left-button"},
     usage_error("unknown key: " + std::to_string(KEY_MAX + 1))},
    {"bad input: an unknown action",
     {"--bind", "KEY_SPACE=click"},
     usage_error("unknown action: click")},
    {"bad input: --bind without =",
     {"--bind", "KEY_SPACE"},
     usage_error("--bind needs KEY=ACTION: KEY_SPACE")},
    {"bad input: the toggle bound after --toggle",
     {"--toggle", "KEY_COMPOSE", "--bind", "KEY_COMPOSE=left-button"},
     usage_error("the toggle key cannot be bound: KEY_COMPOSE")},
    {"bad input: the toggle bound before --toggle",
     {"--bind", "compose=scroll-up", "--toggle=KEY_COMPOSE"},
     usage_error("the toggle key cannot be bound: compose")},
    {"bad input: the default toggle bound",
     {"--bind", "option=self"},
     usage_error("the toggle key cannot be bound: option")},
    {"bad input: --keyboards, an option that only begins with one",
     {"--keyboards", "/dev/input/event0"},
     usage_error("unknown option: --keyboards")},
    {"bad input: --helpme, an option that only begins with one",
     {"--helpme"},
     usage_error("unknown option: --helpme")},
    {"bad input: --hold of left Ctrl",
     {"--hold", "KEY_LEFTCTRL"},
     usage_error("the hold key cannot be left Ctrl: KEY_LEFTCTRL")},
    {"bad input: --hold of the toggle",
     {"--hold", "option"},
     usage_error("the hold key cannot be the toggle: option")},
    {"bad input: --hold of a bound key",
     {"--bind", "KEY_CAPSLOCK=slow", "--hold", "KEY_CAPSLOCK"},
     usage_error("the hold key cannot be bound: KEY_CAPSLOCK")},
    {"bad input: an unknown mode LED",
     {"--mode-led", "capslok"},
     usage_error("unknown LED: capslok")},
    // The suite's keyboard reports every code from 1 to 255 and KEY_OPTION,
    // and no KEY_FN and no LED.
    {"refused: a toggle that the keyboard does not report",
     {"--toggle", "fn"},
     "The toggle KEY_FN is not a key of keyboard /dev/input/event0\n"},
    {"refused: a hold key that the keyboard does not report",
     {"--toggle", "compose", "--hold", "KEY_FN"},
     "The hold key KEY_FN is not a key of keyboard /dev/input/event0\n"},
    {"refused: the default toggle on a keyboard without Option",
     {},
     "The toggle KEY_OPTION is not a key of keyboard " + pc_keyboard_node + "\n",
     keyboard_used::pc},
    {"refused: a mode LED that the keyboard does not report",
     {"--mode-led", "capslock"},
     "The mode LED LED_CAPSL is not an LED of keyboard /dev/input/event0\n"},
};

// The rows' "no device appeared" means something only if the watch sees a
// device that comes and goes at once.
std::string watch_sees_a_device(suite_context& suite)
{
    const std::string& probe_name = probe_keyboard.name;
    device_watch watch;
    {
        source_keyboard probe(suite.keyboard.uinput_path(), probe_keyboard);
    }
    const auto added = watch.added_input_devices();
    if (std::find(added.begin(), added.end(), probe_name) == added.end())
        throw failure("the watch missed \"" + probe_name + "\"; it saw " +
                      std::to_string(added.size()) + " other devices");
    return "\"" + probe_name + "\" seen after it had gone";
}

std::string refused(suite_context& suite, const bad_case& row)
{
    std::optional<keyboard_beside> pc;
    std::vector<std::string> args = row.args;
    if (row.keyboard == keyboard_used::pc) {
        pc.emplace(suite.keyboard, pc_keyboard, pc_keyboard_node);
        args.insert(args.begin(), {"--keyboard", pc_keyboard_node});
    }
    device_watch watch;
    child_process daemon(suite.daemon, args);
    if (!daemon.wait_exit(after(reply_limit)))
        throw failure("the daemon kept running");
    const std::string seen = daemon.how_it_ended() + ", stdout " + quoted(daemon.out()) +
                             ", stderr " + quoted(daemon.err());
    if (daemon.exit_status() != 2 || !daemon.out().empty() || daemon.err() != row.err)
        throw failure(seen);
    const auto added = watch.added_input_devices();
    if (std::find(added.begin(), added.end(), daemon_device_name) != added.end())
        throw failure(seen + ", but a device \"" + daemon_device_name + "\" was made");
    expect_nothing_left(pc ? pc->keyboard() : suite.keyboard);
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
