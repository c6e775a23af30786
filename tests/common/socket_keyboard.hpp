#pragma once
// The keyboard a test plays into the daemon's loop: one end of a packet
// socketpair (SOCK_SEQPACKET) in the keyboard's place, the other end kept by
// the test. Each send is one message and each read takes one whole message,
// so every batch sent is exactly one read of the loop, as a read of an evdev
// node takes what the kernel has queued. The same pair stands in for the
// uinput node the other way round: the daemon writes one record per
// message, which drain reads back.

#include "records.hpp"

#include <cstddef>
#include <vector>

struct packet_pair {
    int daemon_end = -1; // handed to the code under test
    int test_end = -1;   // kept by the test
};

// Opens a pair; false, with errno set, when the system refuses.
bool open_packet_pair(packet_pair& pair);

// Closes each end that is open, and marks it closed.
void close_packet_pair(packet_pair& pair);

// Sends `records` into a socket keyboard at `keyboard_in` (a pair's
// test_end) as one batch. Each record carries a time stamp, as the kernel
// stamps what it queues, which the daemon must not pass on; `extra_bytes`
// bytes of 0xa5 after them make a partial record. True when the whole batch
// went out.
bool send_batch(int keyboard_in, const std::vector<record>& records, size_t extra_bytes = 0);
