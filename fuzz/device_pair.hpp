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
};

// Opens the pair once for the whole run; aborts if the system refuses.
device_pair open_device_pair();

// Everything waiting at `fuzzer_end`. Aborts on a record that arrives in
// part, carries a time stamp, or on more records than any step can send.
std::vector<record> step_records(int fuzzer_end, const step_label& step);
