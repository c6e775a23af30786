#pragma once
// The one read-back of what a program wrote: a packet socketpair standing
// in for the uinput node (one record per message), a pipe, or an evdev node
// (as many records per read as are queued).

#include "records.hpp"

#include <vector>

// What a read-back found wrong with the bytes themselves.
struct read_faults {
    int partial = 0; // reads that ended inside a record
    int stamped = 0; // records with a time field other than zero
};

// Every whole record readable now, without waiting; stops at end of file.
std::vector<record> drain(int fd);
// The same, counting what was wrong with the bytes into `faults`.
std::vector<record> drain(int fd, read_faults& faults);

// Waits up to `timeout_ms` for one record; false when none came whole.
bool next_record(int fd, record& out, int timeout_ms);
