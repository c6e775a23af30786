/*
 * Runs an init's commands as child processes and looks at the daemon from outside, through /proc,
 * trial grabs of event nodes and the reports of its virtual device. run_command carries the other
 * command calls, while alive, grabbed and taps_give are the probes that the longer checks are
 * built from. Those checks return a line telling what they saw and throw a failure at the first
 * thing that is wrong, so their steps run in a fixed order, each relying on the ones before.
 */
#include "boot/boot_probe.hpp"

#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "harness/child_process.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/event_reader.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

std::string command_line(const std::vector<std::string>& argv)
{
    return "`" + joined(argv) + "`";
}

} // namespace

std::string joined(const std::vector<std::string>& words)
{
    std::string line;
    // The space goes in only once the line has text, so empty words at the start leave no trace in
    // it.
    for (const auto& word : words)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

std::vector<std::string> arguments_of(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> words;
    std::string word;
    // The kernel ends each argument with a NUL, so splitting there keeps spaces inside an argument
    // and adds no empty word at the end. A file that cannot be opened gives an empty list.
    while (std::getline(in, word, '\0'))
        words.push_back(word);
    return words;
}

command_result run_command(const std::vector<std::string>& argv)
{
    // A file, not a pipe: a daemon started in the background by the
    // command inherits its output, and a pipe would stay open with it.
    child_process command(argv.front(), {argv.begin() + 1, argv.end()}, capture::file);
    if (!command.wait_exit(after(command_limit)))
        throw failure(command_line(argv) + " did not end within " +
                      std::to_string(command_limit.count()) + " s: " + quoted(command.out()));
    // A negative status is taken as an end without an exit code, so callers see only statuses from
    // 0 up.
    if (command.exit_status() < 0)
        throw failure(command_line(argv) + " " + command.how_it_ended() + ": " +
                      quoted(command.out()));
    return {command.exit_status(), command.out()};
}

std::string run_checked(const std::vector<std::string>& argv)
{
    command_result result = run_command(argv);
    // Strips every line end at the tail, and does so before the status check, so the failure text
    // is trimmed too.
    while (!result.output.empty() && result.output.back() == '\n')
        result.output.pop_back();
    if (result.status != 0)
        throw failure(command_line(argv) + " exited " + std::to_string(result.status) + ": " +
                      result.output);
    return result.output;
}

bool alive(pid_t pid)
{
    // kill() takes 0 and negative numbers as process groups, so they are refused first. Signal 0
    // sends nothing and only tests that the process can be signalled.
    if (pid <= 0 || kill(pid, 0) != 0)
        return false;
    // A process that ended and waits for its parent to reap it is gone.
    const std::string state = status_field(pid, "State");
    // Z is the state letter of a zombie, which kill() still finds. An empty state counts as gone.
    return !state.empty() && state[0] != 'Z';
}

bool grabbed(const std::string& node)
{
    const int fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw failure("open " + node + ": " + std::strerror(errno));
    // A grab belongs to one open file, so a grab held through any other one makes this fail with
    // EBUSY. Other errors count as not grabbed. The answer is kept before close() can change
    // errno.
    const bool busy = ioctl(fd, EVIOCGRAB, 1) != 0 && errno == EBUSY;
    if (!busy)
        ioctl(fd, EVIOCGRAB, 0);
    close(fd);
    return busy;
}

std::string stop_and_check(pid_t pid, const std::string& keyboard,
                           const std::vector<std::string>& stop,
                           const std::vector<std::string>& status)
{
    // Without this a daemon that had already died would pass the checks below, since they look
    // only for its absence.
    if (!alive(pid))
        throw failure("no daemon to stop");
    const command_result stopped = run_command(stop);
    if (stopped.status != 0)
        throw failure("stop exited " + std::to_string(stopped.status) + ": " + stopped.output);
    // The stop command may return before the daemon has ended, so its end is polled for. The
    // device gets a fresh limit of its own afterwards.
    if (!wait_until(after(start_limit), [&] { return !alive(pid); }))
        throw failure("the daemon still runs after stop");
    if (!wait_until(after(start_limit),
                    [&] { return find_event_device(daemon_device_name).empty(); }))
        throw failure("its virtual device is still there");
    if (grabbed(keyboard))
        throw failure(keyboard + " is still grabbed");
    const command_result after_stop = run_command(status);
    // 3 is the init script convention's status for a program that is not running, and systemctl
    // uses it too.
    if (after_stop.status != 3)
        throw failure("status after stop exited " + std::to_string(after_stop.status) + ": " +
                      after_stop.output);
    // Only the first line of the status output is kept; with no line end in it, substr takes the
    // whole.
    return "daemon gone, device gone, " + keyboard +
           " free to grab, status 3: " + after_stop.output.substr(0, after_stop.output.find('\n'));
}

std::string keyboard_from_settings(const std::string& settings,
                                   const std::vector<std::string>& start,
                                   const std::vector<std::string>& stop,
                                   const std::vector<std::string>& status,
                                   pid_t (*daemon_for)(const std::string& keyboard))
{
    // The keyboard lives until the function returns, so the daemon is stopped before its device
    // goes.
    source_keyboard second(kernel_uinput, boot_keyboard_b);
    // No udev here: the link stands in for a by-id or by-path one.
    unlink(second_keyboard_path.c_str());
    // The relative target is resolved in the link's own directory, /dev/input. A link left by an
    // earlier run would make symlink() fail, hence the unlink before it, whose result does not
    // matter.
    if (symlink(second.event().c_str(), second_keyboard_path.c_str()) != 0)
        throw failure("cannot link " + second_keyboard_path);
    // Extra white space, as a hand-written file has it.
    std::ofstream(settings) << "KEYBOARD=" << second_keyboard_path
                            << "\nOPTIONS=\"--toggle  compose 50\"\n";
    // The stream above was a temporary, closed at the end of its statement, so the settings are
    // fully written before the init reads them.
    const command_result started = run_command(start);
    // Removed before any check can throw, so a failed start does not leave the settings to later
    // cases.
    unlink(settings.c_str());
    if (started.status != 0)
        throw failure("start exited " + std::to_string(started.status) + ": " + started.output);
    const pid_t pid = daemon_for(second_keyboard_path);
    if (process_has_open(pid, "/dev/input/event0"))
        throw failure("the daemon holds event0 too");
    // The first word is the program itself. The guard is there because erasing from an empty
    // vector is undefined; an empty list then fails the comparison.
    std::vector<std::string> arguments = arguments_of(pid);
    if (!arguments.empty())
        arguments.erase(arguments.begin());
    // The double space in OPTIONS must split into separate words with no empty one between them.
    const std::vector<std::string> want = {"--keyboard=" + second_keyboard_path, "--toggle",
                                           "compose", "50"};
    if (arguments != want)
        throw failure("the daemon's arguments are \"" + joined(arguments) + "\", not \"" +
                      joined(want) + "\"");
    const std::string flow = keys_flow(second);
    if (!grabbed(second.node()))
        throw failure(second.node() + " is not grabbed");
    if (grabbed("/dev/input/event0"))
        throw failure("event0 is grabbed");
    // Takes the event node rather than the link, the same node whose grab was checked above.
    const std::string stopped = stop_and_check(pid, second.node(), stop, status);
    return "holds " + second_keyboard_path + " (" + second.event() + "), not event0, arguments \"" +
           joined(arguments) + "\"; " + flow + "; stop: " + stopped;
}

std::string taps_give(source_keyboard& keyboard, const std::vector<std::uint16_t>& taps,
                      const std::vector<report>& want)
{
    // The daemon opens its keyboard before it makes its device, so a daemon
    // seen holding the keyboard may not have the device yet.
    const std::string event = wait_for_event_device(daemon_device_name, after(start_limit));
    // Opened before the first key is sent, so that the daemon's answers are queued for this
    // reader.
    event_reader reader(open_event_device(event, O_RDONLY | O_NONBLOCK));
    // Keys sent before the daemon opened the keyboard never reach it; once
    // it answers, nothing of the start-up is left queued.
    try {
        wait_for_answer(keyboard, reader);
    } catch (const failure& fault) {
        throw failure(std::string(fault.what()) + " on " + event);
    }
    std::string names;
    for (const std::uint16_t code : taps) {
        keyboard.tap(code);
        names += (names.empty() ? "" : ", ") + key_name(code);
    }
    std::vector<report> got;
    // One limit covers all the replies together, not each of them.
    const deadline reply = after(reply_limit);
    // Reads no further than the number wanted. If two reports are wanted and one comes, the loop
    // ends at the limit with one and the comparison fails; an empty want reads nothing.
    while (got.size() < want.size()) {
        auto next = reader.next(reply);
        if (!next)
            break;
        got.push_back(next->records);
    }
    if (got != want)
        throw failure("taps of " + names + " on " + keyboard.event() + " gave " + describe(got) +
                      " on " + event + ", not " + describe(want));
    return event;
}

std::string keys_flow(source_keyboard& keyboard)
{
    return "KEY_A through " + taps_give(keyboard, {KEY_A}, seen_press_release(KEY_A));
}

std::string seconds_since(steady::time_point start)
{
    // The steady clock is not moved when the system time is set during boot.
    const double seconds = std::chrono::duration<double>(steady::now() - start).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

} // namespace vm
