/*
 * Opens and closes the packet socketpair and packs records into the single message that a batch
 * is.
 */
#include "socket_keyboard.hpp"

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

bool open_packet_pair(packet_pair& pair)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0)
        return false;
    pair.daemon_end = ends[0];
    pair.test_end = ends[1];
    return true;
}

void close_packet_pair(packet_pair& pair)
{
    // The -1 mark keeps a second call from closing a number the system has since given to another
    // handle.
    for (int* end : {&pair.daemon_end, &pair.test_end}) {
        if (*end >= 0)
            close(*end);
        *end = -1;
    }
}

bool send_batch(int keyboard_in, const std::vector<record>& records, size_t extra_bytes)
{
    // Whole events overwrite the fill from the front, so 0xa5 remains only in the last extra_bytes
    // bytes.
    std::vector<unsigned char> bytes(records.size() * sizeof(input_event) + extra_bytes, 0xa5);
    for (size_t i = 0; i < records.size(); ++i) {
        input_event event = to_event(records[i]);
        event.input_event_sec = 1234;
        event.input_event_usec = 5678;
        memcpy(bytes.data() + i * sizeof event, &event, sizeof event);
    }
    return send(keyboard_in, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
}
