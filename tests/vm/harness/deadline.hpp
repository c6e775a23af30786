#pragma once
// Every wait of the suite ends at a deadline on the monotonic clock, the
// clock the readers' event time stamps are switched to.

#include <chrono>
#include <cstdint>
#include <ctime>

namespace vm {

using steady = std::chrono::steady_clock;
using deadline = steady::time_point;
using std::chrono::microseconds;
using std::chrono::milliseconds;

inline deadline after(microseconds span)
{
    return steady::now() + span;
}

inline std::int64_t now_us()
{
    return std::chrono::duration_cast<microseconds>(steady::now().time_since_epoch()).count();
}

// Left until the deadline, never negative, for ppoll.
inline timespec remaining(deadline end)
{
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - steady::now()).count();
    if (left < 0)
        left = 0;
    return {static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
}

// A condition polled until a deadline: the pause between two looks is short
// and never the thing waited for. A look that runs a program takes a longer
// pause, so that the polling leaves the VM's one processor to what it waits
// for.
template <class condition>
bool wait_until(deadline end, condition done, milliseconds pause = milliseconds(2))
{
    for (;;) {
        if (done())
            return true;
        if (steady::now() >= end)
            return false;
        const auto nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(pause).count();
        timespec rest{static_cast<time_t>(nanoseconds / 1000000000),
                      static_cast<long>(nanoseconds % 1000000000)};
        nanosleep(&rest, nullptr);
    }
}

} // namespace vm
