/*
 * Turns records, reports and streams of reports into text by table lookup. Each larger form is
 * built from the smaller one: a stream joins its reports, a report joins its records, and a record
 * joins type, code and value. A number that no table holds comes out in decimal, so an unknown
 * code still gives readable output.
 */
#include "names.hpp"

#include "names/key_names.hpp"
#include "names/led_names.hpp"

#include <array>
#include <utility>

namespace {

using name_entry = std::pair<int, const char*>;

// The # operator takes the argument before macro expansion, so the text stays "EV_KEY" while the
// first member gets its number.
#define NAMED(code) name_entry(code, #code)

constexpr std::array type_names{
    NAMED(EV_SYN), NAMED(EV_KEY), NAMED(EV_REL), NAMED(EV_ABS),
    NAMED(EV_MSC), NAMED(EV_LED), NAMED(EV_REP),
};

constexpr std::array rel_names{
    NAMED(REL_X),      NAMED(REL_Y),
    NAMED(REL_WHEEL),  NAMED(REL_WHEEL_HI_RES),
    NAMED(REL_HWHEEL), NAMED(REL_HWHEEL_HI_RES),
};

constexpr std::array syn_names{NAMED(SYN_REPORT), NAMED(SYN_DROPPED)};

constexpr std::array msc_names{NAMED(MSC_SCAN)};

#undef NAMED

template <std::size_t n>
std::string lookup(const std::array<name_entry, n>& table, int code)
{
    for (const auto& [number, name] : table)
        if (number == code)
            return name;
    return std::to_string(code);
}

} // namespace

std::string key_name(int code)
{
    char name[key_name_size];
    if (key_name_of(code, name))
        return name;
    return std::to_string(code);
}

std::string led_name(int code)
{
    char name[led_name_size];
    if (led_name_of(code, name))
        return name;
    return std::to_string(code);
}

std::string describe(const record& r)
{
    std::string code;
    // Codes overlap between types: 0 is REL_X under EV_REL but SYN_REPORT under EV_SYN, so the
    // type must pick the table. EV_ABS has a type name but no code table and prints its code as a
    // number.
    switch (r.type) {
    case EV_KEY: code = key_name(r.code); break;
    case EV_REL: code = lookup(rel_names, r.code); break;
    case EV_SYN: code = lookup(syn_names, r.code); break;
    case EV_MSC: code = lookup(msc_names, r.code); break;
    case EV_LED: code = led_name(r.code); break;
    default: code = std::to_string(r.code); break;
    }
    return lookup(type_names, r.type) + " " + code + " " + std::to_string(r.value);
}

std::string describe(const report& r)
{
    std::string out = "[";
    for (std::size_t i = 0; i < r.size(); ++i)
        out += (i ? ", " : "") + describe(r[i]);
    return out + "]";
}

std::string describe(const std::vector<report>& reports)
{
    if (reports.empty())
        return "nothing";
    std::string out;
    for (std::size_t i = 0; i < reports.size(); ++i)
        out += (i ? " " : "") + describe(reports[i]);
    return out;
}
