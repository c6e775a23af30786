/*
 * Checks a process's lockdown against the text of its /proc status file. expect_locked_down passes
 * each field through one lambda, which adds what it saw to one string and a mismatch to another,
 * so a failure names every wrong field together with all the values seen. The file is opened anew
 * for each field, so the values are not one snapshot.
 */
#include "harness/process_status.hpp"

#include <sys/stat.h>

#include <fstream>

#include "harness/failure.hpp"

#ifndef TAVREX_UNPRIVILEGED_ID
#error "TAVREX_UNPRIVILEGED_ID must be the id the daemon drops to (a compile definition)"
#endif

namespace vm {

std::string status_field(pid_t pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // The colon keeps Seccomp from matching the Seccomp_filters line; rfind from position 0
        // tests the prefix alone.
        if (line.rfind(field + ":", 0) == 0) {
            // A line with only blanks after the colon gives "", the same as a missing line; this
            // is how an empty Groups list compares equal.
            const auto value = line.find_first_not_of(" \t", field.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return "";
}

std::string expect_locked_down(pid_t pid, ids_after_start ids)
{
    // The real, effective, saved and file-system ids, tab-separated.
    const std::string dropped_ids = std::to_string(TAVREX_UNPRIVILEGED_ID) + "\t" +
                                    std::to_string(TAVREX_UNPRIVILEGED_ID) + "\t" +
                                    std::to_string(TAVREX_UNPRIVILEGED_ID) + "\t" +
                                    std::to_string(TAVREX_UNPRIVILEGED_ID);
    // Capability sets are compared as text, so this must have the 16 hex digits the kernel prints.
    const std::string none = "0000000000000000";
    std::string shown;
    std::string wrong;
    const auto look = [&](const std::string& field, const std::string& want) {
        const std::string got = status_field(pid, field);
        std::string seen = got;
        // Only the copy to be shown loses its tabs; the comparison below uses the text as read.
        for (char& c : seen)
            if (c == '\t')
                c = ' ';
        shown += (shown.empty() ? "" : ", ") + field + " " + (seen.empty() ? "(empty)" : seen);
        if (got != want)
            wrong +=
                (wrong.empty() ? "" : "; ") + field + " is not " + (want.empty() ? "empty" : want);
    };
    if (ids == ids_after_start::dropped) {
        look("Uid", dropped_ids);
        look("Gid", dropped_ids);
        look("Groups", "");
    } else {
        // Root that keeps its ids could regain capabilities through an exec, up to the bounding
        // set, so that set is checked here too.
        look("Uid", "0\t0\t0\t0");
        look("CapBnd", none);
    }
    look("CapEff", none);
    look("CapPrm", none);
    look("NoNewPrivs", "1");
    look("Seccomp", "2");
    // Shown for the detail only; its value cannot fail the check.
    shown += ", Seccomp_filters " + status_field(pid, "Seccomp_filters");
    if (ids == ids_after_start::dropped) {
        // The files of a process that is not dumpable are owned by root
        // whatever its ids (task_dump_owner); its directory shows the
        // effective user all the same.
        const std::string file = "/proc/" + std::to_string(pid) + "/status";
        struct stat proc {};
        if (stat(file.c_str(), &proc) != 0)
            throw failure("no " + file);
        shown += ", " + file + " owned by " + std::to_string(proc.st_uid);
        if (proc.st_uid != 0)
            wrong += std::string(wrong.empty() ? "" : "; ") + "it is dumpable";
    }
    if (!wrong.empty())
        throw failure(wrong + ": " + shown);
    return shown;
}

} // namespace vm
