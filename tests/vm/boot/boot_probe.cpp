#include "boot_probe.hpp"

#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../event_reader.hpp"
#include "../input_nodes.hpp"

namespace vm {

command_result run_command(const std::vector<std::string>& argv)
{
    // A file, not a pipe: a daemon started in the background by the
    // command inherits its output, and a pipe would stay open with it.
    char path[] = "/tmp/tavrex-boot-command-XXXXXX";
    const int out = mkstemp(path);
    if (out < 0)
        throw failure(std::string("mkstemp: ") + std::strerror(errno));
    unlink(path);
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        throw failure(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out, 1);
        dup2(out, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    std::string output;
    char buffer[4096];
    ssize_t got;
    lseek(out, 0, SEEK_SET);
    while ((got = read(out, buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(got));
    close(out);
    const int status =
        WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return {status, output};
}

std::string run_checked(const std::vector<std::string>& argv)
{
    command_result result = run_command(argv);
    while (!result.output.empty() && result.output.back() == '\n')
        result.output.pop_back();
    if (result.status != 0) {
        std::string line;
        for (const auto& arg : argv)
            line += (line.empty() ? "" : " ") + arg;
        throw failure("`" + line + "` exited " + std::to_string(result.status) + ": " +
                      result.output);
    }
    return result.output;
}

bool holds(pid_t pid, const std::string& node)
{
    std::error_code error;
    const auto target = std::filesystem::canonical(node, error);
    if (error)
        return false;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        std::error_code gone;
        if (std::filesystem::read_symlink(entry.path(), gone) == target)
            return true;
    }
    return false;
}

bool alive(pid_t pid)
{
    if (pid <= 0 || kill(pid, 0) != 0)
        return false;
    // A process that ended and waits for its parent to reap it is gone.
    const std::string state = status_field(pid, "State");
    return !state.empty() && state[0] != 'Z';
}

std::string status_field(pid_t pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            const auto value = line.find_first_not_of(" \t", field.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return "";
}

bool grabbed(const std::string& node)
{
    const int fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw failure("open " + node + ": " + std::strerror(errno));
    const bool busy = ioctl(fd, EVIOCGRAB, 1) != 0 && errno == EBUSY;
    if (!busy)
        ioctl(fd, EVIOCGRAB, 0);
    close(fd);
    return busy;
}

std::string keys_flow(boot_keyboard& keyboard)
{
    const std::string event = find_event_device(emulator_name);
    if (event.empty())
        throw failure("no device \"" + emulator_name + "\"");
    event_reader reader(open_event_device(event, O_RDONLY | O_NONBLOCK));
    // Keys sent before the daemon opened the keyboard never reach it: a
    // marker that comes back says that its loop reads now.
    const deadline end = after(start_limit);
    for (bool answered = false; !answered;) {
        if (steady::now() >= end)
            throw failure("the daemon never answered a key on " + event);
        keyboard.tap(KEY_F12);
        while (auto next = reader.next(std::min(end, after(milliseconds(200)))))
            answered = answered || next->records == report{key(KEY_F12, 0)};
    }
    // Late answers to earlier markers are passed over.
    keyboard.tap(KEY_A);
    std::vector<report> got;
    const deadline reply = after(std::chrono::seconds(5));
    while (got.size() < 2) {
        auto next = reader.next(reply);
        if (!next)
            break;
        if (next->records != report{key(KEY_F12, 1)} && next->records != report{key(KEY_F12, 0)})
            got.push_back(next->records);
    }
    const std::vector<report> want = {{key(KEY_A, 1)}, {key(KEY_A, 0)}};
    if (got != want)
        throw failure("a tap of KEY_A on " + keyboard.event() + " gave " + describe(got) + " on " +
                      event + ", not " + describe(want));
    return "KEY_A through " + event;
}

std::string seconds_since(steady::time_point start)
{
    const double seconds = std::chrono::duration<double>(steady::now() - start).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

} // namespace vm
