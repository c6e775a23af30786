#include "device_pair.hpp"

#include "common/drain.hpp"
#include "violation.hpp"

#include <csignal>
#include <sys/socket.h>

namespace {

// A key record or a tick sends one report of at most three records.
constexpr size_t most_records_per_step = 3;

} // namespace

device_pair open_device_pair()
{
    // A send to a closed peer must show as a short write, not end the run.
    signal(SIGPIPE, SIG_IGN);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0)
        violation(step_label{"set-up"}, "socketpair refused");
    return {pair[0], pair[1]};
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
