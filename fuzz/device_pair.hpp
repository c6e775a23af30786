#pragma once

// The virtual device as the fuzzer sees it: the daemon writes to one end of
// a SOCK_SEQPACKET socketpair, which keeps each record a message of its own,
// and the fuzzer reads the other end back after every step, so the buffer
// never fills however long the input.

#include "common/records.hpp"
#include "violation.hpp"

#include <vector>

struct device_pair {
    int daemon_end = -1;
    int fuzzer_end = -1;
    // A memory file in the device's place while a resync runs: a resync
    // sends a report for each code it releases, up to one per key code,
    // more than a socket's buffer holds; a file takes them all.
    int resync_sink = -1;
};

// Opens the pair and the sink once for the whole run; aborts if the system
// refuses.
device_pair open_device_pair();

// Everything waiting at `fuzzer_end`. Aborts on a record that arrives in
// part, carries a time stamp, or on more records than any step can send.
std::vector<record> step_records(int fuzzer_end, const step_label& step);

// Everything written to `resync_sink` since the last call, which empties it.
// Aborts on a record written in part or one with a time stamp.
std::vector<record> sink_records(int resync_sink, const step_label& step);
