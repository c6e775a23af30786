#pragma once
// What a device declares, read back as any client of its evdev node reads
// it (EVIOCGBIT), as sets of codes that a failure prints the way a person
// reads a bit set.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace vm {

using code_set = std::set<int>;

// The codes from first to last, both included.
code_set code_range(int first, int last);

// "1-255 272-274", or "none".
std::string ranges(const code_set& codes);

// Throws a failure naming what is missing and what is extra unless got
// equals want; what names the set ("key codes").
void expect_codes(const char* what, const code_set& got, const code_set& want);

// The codes whose bits are set in a kernel bit mask, byte by byte.
code_set from_bytes(const std::vector<unsigned char>& bytes);

// EVIOCGBIT(type) on an evdev handle, for codes up to max_code; throws a
// failure when the kernel refuses it.
code_set read_bits(int fd, unsigned type, std::size_t max_code);

} // namespace vm
