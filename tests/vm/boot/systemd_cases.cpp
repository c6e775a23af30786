// The daemon under systemd as PID 1, with the units, the udev rule and the
// modules-load.d entry as the install put them. The cases run in order on
// one boot: each leaves the units as the next one expects. A boot may run
// one part of them instead (systemd_parts): each part begins with the plain
// unit's start for event0 and its sandbox, which the cases after them take
// as given, and the instance's own settings take the instance's start, so
// that the six parts on six boots run every case.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "boot/boot_cases.hpp"
#include "boot/boot_probe.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

// The cases start early in the boot, and the plain unit comes after
// sysinit.target: in the emulated VM that is most of 20 s after event0
// appeared (19 s measured), and a busy host makes it longer.
constexpr auto boot_limit = std::chrono::seconds(120);

// The units' RestartSec=, in seconds (dist/tavrex-mouse.service.in).
constexpr int restart_seconds = 2;

// Between two looks through systemctl: each runs a program that asks the
// manager, and both take the VM's one processor from the start they wait
// for (back to back, they made each start seconds longer).
constexpr auto systemctl_pause = milliseconds(200);

const std::string systemctl = "/bin/systemctl";
const std::string plain_unit = "tavrex-mouse.service";
// The settings of every unit; an instance also reads its own file after it.
const std::string defaults = "/etc/default/tavrex-mouse";

std::string property(const std::string& unit, const std::string& name)
{
    return run_checked({systemctl, "show", "--value", "-p", name, unit});
}

pid_t main_pid(const std::string& unit)
{
    return static_cast<pid_t>(std::stol("0" + property(unit, "MainPID")));
}

// The unit's daemon once it runs and holds its keyboard; throws at the limit.
pid_t wait_for_daemon(const std::string& unit, const std::string& keyboard, pid_t not_this = 0,
                      microseconds limit = start_limit)
{
    pid_t pid = 0;
    if (!wait_until(
            after(limit),
            [&] {
                pid = main_pid(unit);
                return pid > 0 && pid != not_this && process_has_open(pid, keyboard);
            },
            systemctl_pause))
        throw failure(unit + " did not come to hold " + keyboard + " (state " +
                      property(unit, "ActiveState") + "/" + property(unit, "SubState") +
                      ", result " + property(unit, "Result") + ")");
    return pid;
}

void wait_for_inactive(const std::string& unit)
{
    if (!wait_until(
            after(start_limit),
            [&] {
                const std::string state = property(unit, "ActiveState");
                return state == "inactive" || state == "failed";
            },
            systemctl_pause))
        throw failure(unit + " is still " + property(unit, "ActiveState") + "/" +
                      property(unit, "SubState"));
}

// A defaults file for the length of one case: written at once, removed at
// the end of the case, passed or failed, so that no case inherits it.
class defaults_file {
public:
    defaults_file(const std::string& path, const std::string& text) : path_(path)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path);
        out << text;
        if (!out.flush())
            throw failure("cannot write " + path);
    }
    ~defaults_file() { unlink(path_.c_str()); }
    defaults_file(const defaults_file&) = delete;
    defaults_file& operator=(const defaults_file&) = delete;

private:
    std::string path_;
};

// The arguments after the program, as the unit's ExecStart= made them of
// the defaults; throws a failure unless they are these.
std::string arguments_after_program(std::vector<std::string> got,
                                    const std::vector<std::string>& want)
{
    if (!got.empty())
        got.erase(got.begin());
    if (got != want)
        throw failure("the daemon's arguments are \"" + joined(got) + "\", not \"" + joined(want) +
                      "\"");
    return "arguments \"" + joined(got) + "\"";
}

// Starts the unit (restarts it, if it runs) with settings that the daemon
// refuses: its one run ends with the usage error, status 2, and the unit
// fails with no restart, then stays so for twice RestartSec=.
std::string refused_once(const std::string& unit)
{
    // The start limit counts the starts of the cases before; a start by
    // hand sets NRestarts back to 0, and each automatic restart counts.
    run_checked({systemctl, "reset-failed", unit});
    run_checked({systemctl, "restart", "--no-block", unit});
    if (!wait_until(
            after(start_limit), [&] { return property(unit, "ActiveState") == "failed"; },
            systemctl_pause))
        throw failure(unit + " is " + property(unit, "ActiveState") + "/" +
                      property(unit, "SubState") + ", not failed (NRestarts " +
                      property(unit, "NRestarts") + ")");
    const std::string status = property(unit, "ExecMainStatus");
    const std::string result = property(unit, "Result");
    const std::string pid = property(unit, "ExecMainPID");
    const std::string restarts = property(unit, "NRestarts");
    if (status != "2" || result != "exit-code")
        throw failure("the daemon ended with status " + status + " (result " + result +
                      "), not the usage error's 2");
    if (restarts != "0")
        throw failure("it failed with status 2 after " + restarts + " restarts, not at once");
    constexpr int quiet_seconds = 2 * restart_seconds;
    std::this_thread::sleep_for(std::chrono::seconds(quiet_seconds));
    const std::string state = property(unit, "ActiveState");
    if (state != "failed" || property(unit, "ExecMainPID") != pid ||
        property(unit, "NRestarts") != "0")
        throw failure(std::to_string(quiet_seconds) + " s after the usage error the unit is " +
                      state + " with NRestarts " + property(unit, "NRestarts") + " and main pid " +
                      property(unit, "ExecMainPID") + " (was " + pid + ")");
    return "status 2 (result exit-code), NRestarts 0, still failed " +
           std::to_string(quiet_seconds) + " s later with no second run";
}

// The README, which run_boot puts beside this program: the PC keyboard's
// case follows its own words, not a copy of them that could drift.
const std::string readme = "/opt/tavrex/README.md";

// The by-id path of the README's PC recipe, where the test's udev rule links
// boot_pc_keyboard (systemd/90-tavrex-boot-keyboard.rules).
const std::string recipe_keyboard_path = "/dev/input/by-id/usb-Vendor_Keyboard-event-kbd";

// The one line of the README that begins with `start` once a code block's
// indentation is gone, with the lines that trailing backslashes join to it;
// throws a failure unless there is exactly one.
std::string readme_line(const std::string& start)
{
    std::ifstream in(readme);
    if (!in)
        throw failure("cannot read " + readme);
    std::vector<std::string> found;
    bool continued = false;
    for (std::string line; std::getline(in, line);) {
        const std::string text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (continued)
            found.back() += " " + text;
        else if (text.rfind(start, 0) == 0)
            found.push_back(text);
        else
            continue;
        continued = !found.back().empty() && found.back().back() == '\\';
        if (continued)
            found.back().pop_back();
    }
    if (found.size() != 1)
        throw failure(readme + " has " + std::to_string(found.size()) + " lines that begin \"" +
                      start + "\", not one");
    return found.front();
}

std::vector<std::string> words_of(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// What of the sandbox the kernel shows for the running daemon: the unit's
// and the daemon's own, whose filter adds one to the unit's (Seccomp_filters).
std::string sandbox_in_force(pid_t pid)
{
    return expect_locked_down(pid, ids_after_start::kept_without_capabilities);
}

} // namespace

void systemd_cases(case_runner& cases, int part)
{
    const auto in_part = [part](int wanted) { return part == 0 || part == wanted; };
    // The keyboard appears as soon as the cases start: the plain unit waits
    // for event0, so this is also the case of a keyboard that comes late.
    const auto plugged_at = steady::now();
    source_keyboard first(kernel_uinput, boot_keyboard_a);
    pid_t first_pid = 0;

    cases.run("systemd: tavrex-mouse.service starts for event0 and keys flow", [&] {
        if (first.event() != "event0")
            throw failure("the test keyboard is " + first.event() + ", not event0");
        first_pid = wait_for_daemon(plain_unit, "/dev/input/event0", 0, boot_limit);
        const std::string started = seconds_since(plugged_at);
        const std::string flow = keys_flow(first);
        if (!grabbed("/dev/input/event0"))
            throw failure("the daemon holds event0 but has not grabbed it");
        return "running " + started + " after event0 appeared; " + flow + "; event0 grabbed";
    });

    cases.run("systemd: the sandbox of tavrex-mouse.service and the daemon's lockdown are in force",
              [&] {
                  if (!alive(first_pid))
                      throw failure("no daemon to look at");
                  return sandbox_in_force(first_pid);
              });

    // SIGSYS is how the daemon's filter kills it.
    const std::pair<const char*, int> crashes[] = {{"SIGKILL", SIGKILL}, {"SIGSYS", SIGSYS}};
    for (const auto& [signal_name, signal_number] : crashes) {
        if (!in_part(1))
            break;
        cases.run(std::string("systemd: ") + signal_name + " is restarted after about 2 s", [&] {
            if (!alive(first_pid))
                throw failure("no daemon to kill");
            const std::string restarts_before = property(plain_unit, "NRestarts");
            const auto killed_at = steady::now();
            const pid_t killed = first_pid;
            kill(killed, signal_number);
            first_pid = wait_for_daemon(plain_unit, "/dev/input/event0", killed);
            const std::string holding = seconds_since(killed_at);
            // systemd's own time of the new process's fork, on the same clock
            // (CLOCK_MONOTONIC, in microseconds): no polling in the figure. The
            // exec comes later, after the sandbox's set-up.
            const double forked =
                (std::stod("0" + property(plain_unit, "ExecMainStartTimestampMonotonic")) -
                 static_cast<double>(
                     std::chrono::duration_cast<microseconds>(killed_at.time_since_epoch())
                         .count())) /
                1e6;
            const std::string restarts = property(plain_unit, "NRestarts");
            char restarted[64];
            std::snprintf(restarted, sizeof restarted, "%.2f s", forked);
            // Not before RestartSec= (0.1 s for reading two clocks); the margin
            // above is for an emulated VM on a busy host (2.9 s measured), while
            // a restart off or far later still fails.
            if (forked < restart_seconds - 0.1 || forked > restart_seconds + 3.0)
                throw failure(std::string("the new daemon was started ") + restarted +
                              " after the kill");
            if (restarts == restarts_before)
                throw failure("NRestarts stayed " + restarts);
            return std::string("restarted ") + restarted + " after the kill, holding event0 at " +
                   holding + " (NRestarts " + restarts + "); " + keys_flow(first);
        });
    }

    if (in_part(2)) {
        cases.run("systemd: the quit chord stops it and it stays stopped", [&] {
            if (!alive(first_pid))
                throw failure("no daemon to quit");
            const std::string restarts_before = property(plain_unit, "NRestarts");
            first.send({key(KEY_LEFTCTRL, 1), key(KEY_OPTION, 1)});
            first.send({key(KEY_LEFTCTRL, 0), key(KEY_OPTION, 0)});
            wait_for_inactive(plain_unit);
            const std::string status = property(plain_unit, "ExecMainStatus");
            // Twice RestartSec=: a restart would have come.
            constexpr int quiet_seconds = 2 * restart_seconds;
            std::this_thread::sleep_for(std::chrono::seconds(quiet_seconds));
            const std::string state = property(plain_unit, "ActiveState");
            if (status != "0")
                throw failure("the daemon ended with status " + status);
            if (state != "inactive" || property(plain_unit, "NRestarts") != restarts_before)
                throw failure(std::to_string(quiet_seconds) + " s after the quit the unit is " +
                              state + " with NRestarts " + property(plain_unit, "NRestarts"));
            if (grabbed("/dev/input/event0"))
                throw failure("event0 is still grabbed");
            return "status 0, still inactive " + std::to_string(quiet_seconds) +
                   " s later, event0 free";
        });

        cases.run(
            "systemd: OPTIONS= and RATE= in " + defaults + " reach the daemon's arguments", [&] {
                // Extra white space, as a hand-written file has it.
                const defaults_file common(defaults,
                                           "OPTIONS=\"--keyboard   /dev/input/event0\"\nRATE=50\n");
                run_checked({systemctl, "reset-failed", plain_unit});
                run_checked({systemctl, "start", "--no-block", plain_unit});
                first_pid = wait_for_daemon(plain_unit, "/dev/input/event0");
                const std::vector<std::string> got = arguments_of(first_pid);
                const std::string flow = keys_flow(first);
                // Stopped before the arguments are judged: the instance's cases
                // need event0's daemon gone.
                run_checked({systemctl, "stop", plain_unit});
                wait_for_inactive(plain_unit);
                return arguments_after_program(got, {"--keyboard", "/dev/input/event0", "50"}) +
                       "; " + flow;
            });
    }
    // A restart by hand, whether a daemon runs or not: a part of its own
    // needs nothing of the cases before.
    if (in_part(5)) {
        cases.run("systemd: an unknown option in OPTIONS= fails " + plain_unit +
                      " once with status 2, no restart",
                  [&] {
                      const defaults_file common(defaults, "OPTIONS=--no-such-option\n");
                      return refused_once(plain_unit);
                  });

        // A user's PC keyboard set up from the README alone: its recipe's
        // options but --keyboard in OPTIONS=, and its command for the
        // instance. It needs no daemon running, as the plain unit's cases
        // leave it, so it ends their part.
        cases.run(
            "systemd: the README's OPTIONS= and command start the instance for the PC keyboard "
            "of its recipe",
            [&] {
                if (const std::string other = find_event_device(daemon_device_name); !other.empty())
                    throw failure("a daemon's device is there already (" + other + ")");
                const std::vector<std::string> recipe =
                    words_of(readme_line("tavrex-mouse --keyboard "));
                const std::string options = readme_line("OPTIONS=\"");
                const std::string command = readme_line("systemctl enable --now \"tavrex-mouse@");
                if (command.find("--path " + recipe_keyboard_path + ")") == std::string::npos)
                    throw failure("the README's command \"" + command + "\" is not for " +
                                  recipe_keyboard_path +
                                  ", where the test's rule links the keyboard");
                source_keyboard pc(kernel_uinput, boot_pc_keyboard);
                // udev makes the link, and systemd the device unit, after the
                // keyboard appears; a start before them would wait for the device.
                if (!wait_until(after(start_limit), [&] {
                        std::error_code error;
                        return std::filesystem::canonical(recipe_keyboard_path, error) == pc.node();
                    }))
                    throw failure(recipe_keyboard_path + " never led to " + pc.node());
                const defaults_file common(defaults, options + "\n");
                // systemctl enable reloads the manager, the longest part of the case.
                const auto enabled_at = steady::now();
                run_checked({"/bin/sh", "-c", command});
                const std::string enabling = seconds_since(enabled_at);
                const std::string readme_instance =
                    "tavrex-mouse@" +
                    run_checked({"/bin/systemd-escape", "--path", recipe_keyboard_path}) +
                    ".service";
                const pid_t pid = wait_for_daemon(readme_instance, recipe_keyboard_path);
                // The instance's --keyboard, then OPTIONS=: the recipe's words.
                const std::string arguments =
                    arguments_after_program(arguments_of(pid), {recipe.begin() + 1, recipe.end()});
                const std::string flow = keys_flow(pc);
                // The recipe's toggle, compose, around its left button, space.
                const std::string event =
                    taps_give(pc, {KEY_COMPOSE, KEY_SPACE, KEY_COMPOSE, KEY_SPACE},
                              seen_press_release(BTN_LEFT) + seen_press_release(KEY_SPACE));
                // The instance stays enabled for a keyboard that no later case makes.
                pc.unplug();
                wait_for_inactive(readme_instance);
                return readme_instance + " enabled and started in " + enabling + ", " + arguments +
                       "; " + flow +
                       "; compose, space, compose, space gave the left button, then space, "
                       "through " +
                       event;
            });
    }
    if (!in_part(3) && !in_part(4) && !in_part(6))
        return;
    // The instance's cases need event0's daemon gone: the plain unit's
    // cases before them leave it so; a part of its own stops it.
    if (property(plain_unit, "ActiveState") == "active") {
        run_checked({systemctl, "stop", plain_unit});
        wait_for_inactive(plain_unit);
    }

    // The instance for a keyboard at another path, enabled as a user does.
    const std::string instance =
        "tavrex-mouse@" + run_checked({"/bin/systemd-escape", "--path", second_keyboard_path}) +
        ".service";
    std::optional<source_keyboard> second;
    cases.run("systemd: " + instance + " starts when its keyboard appears", [&] {
        run_checked({systemctl, "enable", "--now", "--no-block", instance});
        const auto plugged = steady::now();
        source_keyboard& keyboard = second.emplace(kernel_uinput, boot_keyboard_b);
        const pid_t pid = wait_for_daemon(instance, second_keyboard_path);
        const std::string started = seconds_since(plugged);
        const std::string flow = keys_flow(keyboard);
        if (!grabbed(keyboard.node()))
            throw failure("the daemon holds " + keyboard.node() + " but has not grabbed it");
        if (process_has_open(pid, "/dev/input/event0"))
            throw failure("the instance holds event0 too");
        return "running " + started + " after " + second_keyboard_path + " (" + keyboard.event() +
               ") appeared; " + flow + "; " + sandbox_in_force(pid);
    });

    if (in_part(3)) {
        cases.run("systemd: the instance stops when its keyboard goes", [&] {
            if (!second)
                throw failure("no second keyboard");
            const auto unplugged = steady::now();
            second->unplug();
            wait_for_inactive(instance);
            return "inactive " + seconds_since(unplugged) + " after the unplug (result " +
                   property(instance, "Result") + ")";
        });

        cases.run("systemd: the instance starts again when its keyboard comes back", [&] {
            if (!second)
                throw failure("no second keyboard");
            const auto plugged = steady::now();
            second->plug_in();
            wait_for_daemon(instance, second_keyboard_path);
            const std::string started = seconds_since(plugged);
            return "running " + started + " after the keyboard came back (" + second->event() +
                   "); " + keys_flow(*second);
        });
    }

    if (!in_part(4) && !in_part(6))
        return;
    // The instance's own file: its keyboard's path under this directory.
    const std::string own_defaults = "/etc/default/tavrex-mouse.d" + second_keyboard_path;
    if (in_part(4))
        cases.run(
            "systemd: the instance's own " + own_defaults + " replaces what the common file sets",
            [&] {
                if (!second)
                    throw failure("no second keyboard");
                const defaults_file common(defaults, "OPTIONS=--no-such-option\nRATE=50\n");
                const defaults_file own(own_defaults,
                                        "OPTIONS=\"--keyboard " + second_keyboard_path + "\"\n");
                const pid_t before = main_pid(instance);
                run_checked({systemctl, "restart", "--no-block", instance});
                const pid_t pid = wait_for_daemon(instance, second_keyboard_path, before);
                // The unit's own --keyboard, then the instance's OPTIONS,
                // then the common RATE.
                const std::string arguments = arguments_after_program(
                    arguments_of(pid),
                    {"--keyboard", second_keyboard_path, "--keyboard", second_keyboard_path, "50"});
                return arguments + "; " + keys_flow(*second);
            });

    // A restart by hand, whether the instance's own file ran before or not.
    if (in_part(6))
        cases.run(
            "systemd: RATE=0 in the instance's own file fails it once with status 2, no restart",
            [&] {
                const defaults_file own(own_defaults, "RATE=0\n");
                return refused_once(instance);
            });
}

} // namespace vm
