#include "drain.hpp"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool readable(int fd, int timeout_ms)
{
    pollfd watch{fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&watch, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    return ready == 1 && (watch.revents & POLLIN) != 0;
}

// What can be read without waiting: a socket says so itself, in one call
// (the fuzzer drains after every step); a pipe or a node is asked first.
ssize_t read_ready(int fd, void* buffer, size_t size)
{
    const ssize_t got = recv(fd, buffer, size, MSG_DONTWAIT);
    if (got >= 0 || errno != ENOTSOCK)
        return got;
    return readable(fd, 0) ? read(fd, buffer, size) : -1;
}

} // namespace

std::vector<record> drain(int fd)
{
    read_faults ignored;
    return drain(fd, ignored);
}

std::vector<record> drain(int fd, read_faults& faults)
{
    std::vector<record> out;
    // A packet socket hands out one message per read, whatever the buffer;
    // a pipe or an evdev node as much as fits.
    input_event events[64];
    for (;;) {
        const ssize_t got = read_ready(fd, events, sizeof events);
        if (got <= 0)
            break;
        const auto bytes = static_cast<size_t>(got);
        // A packet socket's records come one per read: room for a report
        // or two at the first, rather than a few reallocations.
        if (out.empty())
            out.reserve(8);
        if (bytes % sizeof(input_event) != 0)
            ++faults.partial;
        for (size_t i = 0; i < bytes / sizeof(input_event); ++i) {
            if (events[i].input_event_sec != 0 || events[i].input_event_usec != 0)
                ++faults.stamped;
            out.push_back(from_event(events[i]));
        }
    }
    return out;
}

bool next_record(int fd, record& out, int timeout_ms)
{
    if (!readable(fd, timeout_ms))
        return false;
    input_event ev{};
    if (read(fd, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev))
        return false;
    out = from_event(ev);
    return true;
}
