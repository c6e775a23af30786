#pragma once
// A program run the way a user runs it from a shell: its own process with
// standard input from /dev/null and both output streams captured.

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "harness/deadline.hpp"
#include "harness/failure.hpp"

namespace vm {

// Where the child's output goes.
enum class capture {
    // A pipe per stream, read as it comes; the streams end when the child
    // and everything it started have closed them.
    pipes,
    // Both streams into one unlinked file, read as it grows: for a command
    // (an init script's start) that leaves a daemon running in the
    // background with its output, which would keep a pipe open for ever.
    file,
};

class child_process {
public:
    // before_exec, if given, runs in the child just before the exec and may
    // make only async-signal-safe calls (a limit the program starts under).
    child_process(const std::string& path, const std::vector<std::string>& args,
                  capture how = capture::pipes, void (*before_exec)() = nullptr);
    // A child still running is killed and reaped, so no case leaves one behind.
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    // Waits for the child to end, collecting its output; false at the deadline.
    bool wait_exit(deadline end);
    // Collects output that is there now; returns whether the child's standard
    // output holds the text yet, waiting for it until the deadline.
    bool wait_for_output(const std::string& text, deadline end);

    // Whether the child has a file open under this path, from /proc/<pid>/fd.
    bool has_open(const std::string& path) const;

    // What a running child is doing, from /proc: "S in do_select".
    std::string state() const;
    // Whether the child sleeps inside this kernel function now: for the
    // daemon, "evdev_read" means it has read everything the keyboard sent
    // and all it made of that is on its device already.
    bool asleep_in(const std::string& function) const { return state() == "S in " + function; }

    bool running() const { return pid_ > 0 && !reaped_; }
    pid_t pid() const { return pid_; }
    // User and system time the child used in all its life, once it is reaped;
    // while it runs, what it has used so far, in clock ticks of /proc.
    microseconds cpu_time() const;
    // "exit status 1", "killed by signal 11" or "still running".
    std::string how_it_ended() const;
    int exit_status() const { return exit_status_; } // -1 unless it exited
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; } // empty with capture::file

private:
    void drain(deadline end);

    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    bool to_file_ = false;
    bool reaped_ = false;
    int wait_status_ = 0;
    rusage usage_{};
    int exit_status_ = -1;
    std::string out_;
    std::string err_;
};

// Whether a process has a file open under this path, from /proc/<pid>/fd;
// a link is followed first, so that a by-id name finds its node.
bool process_has_open(pid_t pid, const std::string& path);

// Output as a case line shows it: in quotes, with line ends as \n.
std::string quoted(const std::string& text);

} // namespace vm
