/*
 * Converts records to and from input_event, and builds and splits streams of them. The builders
 * close every report with syn(), the same record split_reports cuts at.
 */
#include "records.hpp"

std::vector<report> split_reports(const std::vector<record>& records)
{
    std::vector<report> out;
    report pending;
    for (const record& r : records) {
        // The whole record is compared, so SYN_DROPPED stays inside its report as data. Two
        // closing records in a row yield an empty report.
        if (r == syn()) {
            out.push_back(pending);
            pending.clear();
        } else {
            pending.push_back(r);
        }
    }
    return out;
}

input_event to_event(const record& r)
{
    input_event ev{};
    ev.type = r.type;
    ev.code = r.code;
    ev.value = r.value;
    return ev;
}

record from_event(const input_event& ev)
{
    return {ev.type, ev.code, ev.value};
}

std::vector<record> motion(int32_t y, int32_t x)
{
    return {rel(REL_Y, y), rel(REL_X, x), syn()};
}

std::vector<record> key_report(uint16_t code, int32_t value)
{
    return {key(code, value), syn()};
}

std::vector<record> repeated(const std::vector<record>& stream, int times)
{
    std::vector<record> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// The left stream is taken by value, so appending leaves the caller's own unchanged.
std::vector<record> operator+(std::vector<record> a, const std::vector<record>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
