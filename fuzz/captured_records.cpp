/*
 * Holds the fuzzer's side of the virtual device: it makes the socketpair, then empties one end
 * into a fixed array, checking each record before it is stored.
 */
#include "captured_records.hpp"

#include "violation.hpp"

#include <csignal>
#include <linux/input.h>
#include <sys/socket.h>
#include <sys/types.h>

device_pair open_device_pair()
{
    // A send to a closed peer must show as a short write, not end the run.
    signal(SIGPIPE, SIG_IGN);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0)
        violation("set-up", "socketpair refused");
    return {pair[0], pair[1]};
}

captured_records drain_records(int fuzzer_end, const char* step)
{
    captured_records out;
    input_event ev;
    ssize_t got;
    // MSG_DONTWAIT makes an empty socket return -1, which ends the loop, as does 0 from a closed
    // peer.
    while ((got = recv(fuzzer_end, &ev, sizeof ev, MSG_DONTWAIT)) > 0) {
        if (got != static_cast<ssize_t>(sizeof ev))
            violation(step, "a record of %zd bytes, not %zu", got, sizeof ev);
        if (ev.input_event_sec != 0 || ev.input_event_usec != 0)
            violation(step, "a record with a time stamp");
        // Tested ahead of the store: an eighth record still fits, a ninth aborts.
        if (out.count == captured_records::capacity)
            violation(step, "more than %d records for one step", captured_records::capacity);
        out.records[out.count++] = {ev.type, ev.code, ev.value};
    }
    return out;
}
