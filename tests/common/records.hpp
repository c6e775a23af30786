#pragma once
// Event records as a test writes them to the daemon or reads them back,
// with the daemon's time fields left out: what the record says, not when.

#include <linux/input.h>

#include <cstdint>
#include <vector>

struct record {
    uint16_t type;
    uint16_t code;
    int32_t value;
    bool operator==(const record&) const = default;
};

constexpr record key(uint16_t code, int32_t value)
{
    return {EV_KEY, code, value};
}
constexpr record rel(uint16_t code, int32_t value)
{
    return {EV_REL, code, value};
}
constexpr record syn()
{
    return {EV_SYN, SYN_REPORT, 0};
}
constexpr record msc(int32_t value)
{
    return {EV_MSC, MSC_SCAN, value};
}

// One report's records, without the SYN_REPORT that closes it.
using report = std::vector<record>;

// The reports in a stream of records. Records after the last SYN_REPORT
// form no report: a report the daemon never closed is not one a reader
// sees, so a missing SYN_REPORT shows as a report short.
std::vector<report> split_reports(const std::vector<record>& records);

// The record with both time fields zero, as the daemon writes it.
input_event to_event(const record& r);
record from_event(const input_event& ev);

// Streams as the daemon writes them, closing SYN_REPORTs included.
// A motion report: Y before X, then its end.
std::vector<record> motion(int32_t y, int32_t x);
// One key record and its report's end.
std::vector<record> key_report(uint16_t code, int32_t value);
// `stream` `times` times over.
std::vector<record> repeated(const std::vector<record>& stream, int times);
// One stream after the other.
std::vector<record> operator+(std::vector<record> a, const std::vector<record>& b);
