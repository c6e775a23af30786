/*
 * Turns the event stream of an evdev handle into whole reports. Records gather in pending_ until a
 * SYN_REPORT closes them; they then join ready_ with that event's stamp, and next and take_ready
 * hand out from that queue. Pending records outlive a call, so a report split across two reads
 * still comes out whole.
 */
#include "harness/event_reader.hpp"

#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

namespace vm {

std::vector<report> untimed(const std::vector<timed_report>& reports)
{
    std::vector<report> out;
    for (const auto& r : reports)
        out.push_back(r.records);
    return out;
}

event_reader::event_reader(int fd) : fd_(fd)
{
    // Real-time stamps can jump; the suite measures intervals.
    int clock = CLOCK_MONOTONIC;
    ioctl(fd_, EVIOCSCLOCKID, &clock);
}

event_reader::~event_reader()
{
    close(fd_);
}

bool event_reader::read_some(deadline end)
{
    if (gone_)
        return false;
    pollfd watch{fd_, POLLIN, 0};
    const timespec left = remaining(end);
    if (ppoll(&watch, 1, &left, nullptr) <= 0)
        return false;

    input_event events[64];
    const ssize_t got = read(fd_, events, sizeof events);
    if (got < 0) {
        if (errno == ENODEV)
            gone_ = true;
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(got) / sizeof(input_event);
    for (std::size_t i = 0; i < count; ++i) {
        const input_event& ev = events[i];
        if (ev.type == EV_SYN && ev.code == SYN_DROPPED) {
            overflowed_ = true;
        } else if (ev.type == EV_SYN && ev.code == SYN_REPORT) {
            // Seconds and microseconds fold into one count: 2 s and 500 us give 2000500.
            const std::int64_t stamp = static_cast<std::int64_t>(ev.input_event_sec) * 1000000 +
                                       static_cast<std::int64_t>(ev.input_event_usec);
            ready_.push_back({pending_, stamp});
            pending_.clear();
        } else {
            pending_.push_back(from_event(ev));
        }
    }
    return true;
}

std::optional<timed_report> event_reader::next(deadline end)
{
    while (ready_.empty()) {
        if (gone_)
            return std::nullopt;
        // A read that brought nothing ends the wait only once the deadline has passed, so a ppoll
        // cut short by a signal is tried again.
        if (!read_some(end) && steady::now() >= end)
            return std::nullopt;
    }
    timed_report front = std::move(ready_.front());
    ready_.pop_front();
    return front;
}

std::deque<timed_report> event_reader::take_ready()
{
    // The loop drains what is queued and ends at the first read that brings nothing.
    while (read_some(steady::now())) {
    }
    return std::exchange(ready_, {});
}

} // namespace vm
