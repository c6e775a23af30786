/*
 * Forks and execs a program and gathers its output in out_ and err_, from two pipes or from one
 * unlinked file. Reading happens in drain alone, which wait_for_output and wait_exit call in a
 * loop. wait_exit is also where reaped_, the exit status and the resource usage are recorded, and
 * running, cpu_time and how_it_ended answer from that record. The remaining queries look the live
 * process up in /proc.
 */
#include "harness/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vm {
namespace {

// Close-on-exec keeps these handles out of the program that is run; the copies dup2 makes on 1 and
// 2 lose the flag and so survive the exec.
void make_pipe(int ends[2])
{
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw failure(std::string("pipe: ") + std::strerror(errno));
}

} // namespace

child_process::child_process(const std::string& path, const std::vector<std::string>& args,
                             capture how, void (*before_exec)())
    : to_file_(how == capture::file)
{
    int out[2];
    int err[2];
    if (to_file_) {
        char name[] = "/tmp/tavrex-vm-output-XXXXXX";
        out[0] = mkostemp(name, O_CLOEXEC);
        if (out[0] < 0)
            throw failure(std::string("mkostemp: ") + std::strerror(errno));
        // The file lives on without a name until its last handle closes, so nothing is left in
        // /tmp however the run ends.
        unlink(name);
        // The child writes at the handle's offset; the parent reads with
        // pread, which leaves it alone.
        out[1] = err[1] = out[0];
        err[0] = -1;
    } else {
        make_pipe(out);
        make_pipe(err);
    }

    // Built before the fork because allocating is not async-signal-safe. The pointers borrow from
    // path and args, which stay alive until the exec.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0)
        throw failure(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        close(null_fd);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (before_exec != nullptr)
            before_exec();
        execv(path.c_str(), argv.data());
        static const char message[] = "exec failed\n";
        (void)!write(2, message, sizeof message - 1);
        // Unlike exit, this does not flush stdio buffers copied from the parent, which would print
        // their text twice.
        _exit(127);
    }
    if (!to_file_) {
        // While the parent held a write end, its reads would never see end of file. In file mode
        // out[1] is the very handle kept in out_fd_, so it must stay open.
        close(out[1]);
        close(err[1]);
    }
    out_fd_ = out[0];
    err_fd_ = err[0];
}

child_process::~child_process()
{
    // Skipped once the child is reaped, since its pid may by then belong to another process.
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &wait_status_, 0);
    }
    if (out_fd_ >= 0)
        close(out_fd_);
    if (err_fd_ >= 0)
        close(err_fd_);
}

void child_process::drain(deadline end)
{
    if (to_file_) {
        // A file is always readable; what is new lies past what was read.
        char buffer[4096];
        ssize_t got;
        // The length of out_ doubles as the file offset: with 5000 new bytes, one read takes 4096,
        // the next 904, and the third returns 0 and ends the loop.
        while ((got = pread(out_fd_, buffer, sizeof buffer, static_cast<off_t>(out_.size()))) > 0)
            out_.append(buffer, static_cast<std::size_t>(got));
        // A file gives poll nothing to wait for, so this 2 ms pause keeps the callers' loops from
        // spinning. A deadline already reached skips it.
        if (steady::now() < end) {
            timespec pause{0, 2000000};
            nanosleep(&pause, nullptr);
        }
        return;
    }
    // A stream that has ended has handle -1, which ppoll ignores and reports with revents 0, so
    // the loop below passes over it.
    pollfd watch[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    const timespec left = remaining(end);
    if (ppoll(watch, 2, &left, nullptr) <= 0)
        return;
    std::string* sinks[2] = {&out_, &err_};
    int* fds[2] = {&out_fd_, &err_fd_};
    for (int i = 0; i < 2; ++i) {
        // Any event leads to a read, not only POLLIN: a closed pipe may raise POLLHUP alone, and
        // the read then returns the 0 that marks its end.
        if (watch[i].revents == 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(*fds[i], buffer, sizeof buffer);
        if (got > 0) {
            sinks[i]->append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            // End of file: the child and everything it started closed the stream.
            close(*fds[i]);
            *fds[i] = -1;
        }
    }
}

bool child_process::wait_for_output(const std::string& text, deadline end)
{
    for (;;) {
        // Looked at before the deadline, so text already collected counts even when the time is
        // up.
        if (out_.find(text) != std::string::npos)
            return true;
        if (steady::now() >= end || out_fd_ < 0)
            return false;
        drain(end);
    }
}

bool child_process::wait_exit(deadline end)
{
    // Both streams reach end of file when the child ends; the child is then
    // reaped, polled briefly because the close can come just before the exit.
    while (!to_file_ && (out_fd_ >= 0 || err_fd_ >= 0) && steady::now() < end)
        drain(end);
    // wait_until looks at least once, so wait_exit(steady::now()) is a reap attempt that does not
    // block; the daemon fixture uses it that way.
    const bool ended = wait_until(end, [&] {
        if (reaped_)
            return true;
        if (wait4(pid_, &wait_status_, WNOHANG, &usage_) != pid_)
            return false;
        reaped_ = true;
        if (WIFEXITED(wait_status_))
            exit_status_ = WEXITSTATUS(wait_status_);
        return true;
    });
    // One more read after the wait picks up what was written last; a deadline of now leaves out
    // the pause.
    if (to_file_)
        drain(steady::now());
    return ended;
}

bool child_process::has_open(const std::string& path) const
{
    return process_has_open(pid_, path);
}

bool process_has_open(pid_t pid, const std::string& path)
{
    // The links in /proc show resolved paths, so the name is resolved too; one that cannot be is
    // compared as given.
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error)
        target = path;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        // A handle may be closed between the listing and this look; the entry then yields an empty
        // path and does not match, where the throwing overload would end the search.
        std::error_code gone;
        if (std::filesystem::read_symlink(entry.path(), gone) == target)
            return true;
    }
    return false;
}

std::string child_process::state() const
{
    const std::string dir = "/proc/" + std::to_string(pid_);
    std::ifstream stat(dir + "/stat");
    std::string pid;
    std::string name;
    std::string letter;
    stat >> pid >> name >> letter;
    std::ifstream wchan(dir + "/wchan");
    std::string where;
    std::getline(wchan, where);
    return letter + " in " + (where.empty() ? "?" : where);
}

microseconds child_process::cpu_time() const
{
    if (reaped_) {
        const auto span = [](const timeval& t) {
            return microseconds(t.tv_sec * 1000000 + t.tv_usec);
        };
        return span(usage_.ru_utime) + span(usage_.ru_stime);
    }
    // Fields 14 and 15 of the stat line, counted after the name in parentheses.
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name may itself hold spaces or parentheses, so the split starts after the last ')'. The
    // first word there is field 3, which is why the count starts at 3.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string field;
    long ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number)
        if (number >= 14)
            ticks += std::stol(field);
    // With 100 ticks a second, 250 ticks become 2500000 microseconds.
    return microseconds(ticks * 1000000 / sysconf(_SC_CLK_TCK));
}

std::string child_process::how_it_ended() const
{
    // Goes by what wait_exit recorded: a child that has died but is not yet reaped still counts as
    // running.
    if (!reaped_)
        return "still running";
    if (WIFEXITED(wait_status_))
        return "exit status " + std::to_string(WEXITSTATUS(wait_status_));
    if (WIFSIGNALED(wait_status_))
        return "killed by signal " + std::to_string(WTERMSIG(wait_status_));
    return "ended oddly";
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
}

} // namespace vm
