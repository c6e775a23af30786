#pragma once
// What a case types on a source keyboard, as packets: the records of a
// packet go to the kernel in one write(), so the daemon reads them in one
// batch, and no repeat interval can pass between them.

#include <cstdint>
#include <vector>

#include "common/records.hpp"

namespace vm {

using packet = std::vector<record>;
using packets = std::vector<packet>;
using reports = std::vector<report>;

// Press and release in one packet: the daemon handles both before it waits
// again, and the kernel repeats no key held for microseconds.
packet tap(std::uint16_t code);
// Press, then release, each a packet of its own.
packets press_release(std::uint16_t code);
// A press, or a release, alone.
packets down(std::uint16_t code);
packets up(std::uint16_t code);
// One after the other.
packets operator+(packets a, const packets& b);

// What a reader sees of a key that goes out as `code`, pressed and released.
reports seen_press_release(std::uint16_t code);

} // namespace vm
