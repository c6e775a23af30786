#include "device_pair.hpp"

#include "common/drain.hpp"
#include "common/socket_keyboard.hpp"
#include "violation.hpp"

#include <csignal>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A key record sends one report of at most three records; a tick a motion
// report of three and a wheel report of two notches and its end.
constexpr size_t most_records_per_step = 8;

} // namespace

device_pair open_device_pair()
{
    // A send to a closed peer must show as a short write, not end the run.
    signal(SIGPIPE, SIG_IGN);
    packet_pair pair;
    if (!open_packet_pair(pair))
        violation(step_label{"set-up"}, "socketpair refused");
    const int sink = memfd_create("resync", MFD_CLOEXEC);
    if (sink < 0)
        violation(step_label{"set-up"}, "memfd_create refused");
    return {pair.daemon_end, pair.test_end, sink};
}

std::vector<record> step_records(int fuzzer_end, const step_label& step)
{
    read_faults faults;
    std::vector<record> got = drain(fuzzer_end, faults);
    if (faults.partial != 0)
        violation(step, "a record arrived in part");
    if (faults.stamped != 0)
        violation(step, "a record with a time stamp");
    if (got.size() > most_records_per_step)
        violation(step, "%zu records for one step", got.size());
    return got;
}

std::vector<record> sink_records(int resync_sink, const step_label& step)
{
    const off_t size = lseek(resync_sink, 0, SEEK_CUR);
    if (size < 0)
        violation(step, "the resync's sink has no position");
    const auto bytes = static_cast<size_t>(size);
    if (bytes % sizeof(input_event) != 0)
        violation(step, "a record written in part to the resync's sink");
    std::vector<input_event> events(bytes / sizeof(input_event));
    if (pread(resync_sink, events.data(), bytes, 0) != static_cast<ssize_t>(bytes))
        violation(step, "the resync's sink cannot be read back");
    if (ftruncate(resync_sink, 0) != 0 || lseek(resync_sink, 0, SEEK_SET) != 0)
        violation(step, "the resync's sink cannot be emptied");
    std::vector<record> got;
    got.reserve(events.size());
    for (const input_event& event : events) {
        if (event.input_event_sec != 0 || event.input_event_usec != 0)
            violation(step, "a record with a time stamp");
        got.push_back(from_event(event));
    }
    return got;
}
