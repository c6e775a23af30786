#pragma once
// A client of an evdev node that hands out whole reports, each with the
// kernel's time stamp of its SYN_REPORT on the monotonic clock.

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "common/names.hpp"
#include "common/records.hpp"
#include "harness/deadline.hpp"

namespace vm {

struct timed_report {
    report records;
    std::int64_t time_us; // monotonic, comparable with now_us()
};

// The records alone, for comparing with a table.
std::vector<report> untimed(const std::vector<timed_report>& reports);

class event_reader {
public:
    // Takes ownership of an evdev handle opened with O_NONBLOCK.
    explicit event_reader(int fd);
    ~event_reader();
    event_reader(const event_reader&) = delete;
    event_reader& operator=(const event_reader&) = delete;

    // The next whole report, or nothing once the deadline passes or the
    // device is gone.
    std::optional<timed_report> next(deadline end);

    // Reports that are already here, without waiting.
    std::deque<timed_report> take_ready();

    // The device was removed; the kernel drops what a reader had not read.
    bool gone() const { return gone_; }
    // The kernel's buffer for this client overflowed (SYN_DROPPED).
    bool overflowed() const { return overflowed_; }
    int fd() const { return fd_; }

private:
    // One read of what is there; false when nothing came.
    bool read_some(deadline end);

    int fd_;
    report pending_;
    std::deque<timed_report> ready_;
    bool gone_ = false;
    bool overflowed_ = false;
};

} // namespace vm
