#pragma once

// The virtual device as the fuzzer sees it: the daemon writes to one end of
// a SOCK_SEQPACKET socketpair, which keeps each record a message of its own,
// and the fuzzer reads the other end back after every step, so the buffer
// never fills however long the input.

#include "translation_model.hpp"

struct captured_records {
    static constexpr int capacity = 8;
    int count = 0;
    sent_record records[capacity]{};
};

struct device_pair {
    int daemon_end = -1;
    int fuzzer_end = -1;
};

// Opens the pair once for the whole run; aborts if the system refuses.
device_pair open_device_pair();

// Everything waiting at `fuzzer_end`. Aborts on a record that arrives in
// part, carries a time stamp, or on more records than any step can send.
captured_records drain_records(int fuzzer_end, const char* step);
