#include "names.hpp"

#include <array>
#include <utility>

namespace {

using name_entry = std::pair<int, const char*>;

#define NAMED(code) name_entry(code, #code)

// The keys of the device's keyboard, the daemon's own keys, and the ones
// a faulty daemon is likely to send instead.
constexpr std::array key_names{
    NAMED(KEY_RESERVED),   NAMED(KEY_ESC),      NAMED(KEY_1),          NAMED(KEY_2),
    NAMED(KEY_3),          NAMED(KEY_4),        NAMED(KEY_5),          NAMED(KEY_6),
    NAMED(KEY_7),          NAMED(KEY_8),        NAMED(KEY_9),          NAMED(KEY_0),
    NAMED(KEY_MINUS),      NAMED(KEY_EQUAL),    NAMED(KEY_BACKSPACE),  NAMED(KEY_TAB),
    NAMED(KEY_Q),          NAMED(KEY_W),        NAMED(KEY_E),          NAMED(KEY_R),
    NAMED(KEY_T),          NAMED(KEY_Y),        NAMED(KEY_U),          NAMED(KEY_I),
    NAMED(KEY_O),          NAMED(KEY_P),        NAMED(KEY_LEFTBRACE),  NAMED(KEY_RIGHTBRACE),
    NAMED(KEY_ENTER),      NAMED(KEY_LEFTCTRL), NAMED(KEY_A),          NAMED(KEY_S),
    NAMED(KEY_D),          NAMED(KEY_F),        NAMED(KEY_G),          NAMED(KEY_H),
    NAMED(KEY_J),          NAMED(KEY_K),        NAMED(KEY_L),          NAMED(KEY_SEMICOLON),
    NAMED(KEY_APOSTROPHE), NAMED(KEY_GRAVE),    NAMED(KEY_LEFTSHIFT),  NAMED(KEY_BACKSLASH),
    NAMED(KEY_Z),          NAMED(KEY_X),        NAMED(KEY_C),          NAMED(KEY_V),
    NAMED(KEY_B),          NAMED(KEY_N),        NAMED(KEY_M),          NAMED(KEY_COMMA),
    NAMED(KEY_DOT),        NAMED(KEY_SLASH),    NAMED(KEY_RIGHTSHIFT), NAMED(KEY_KPASTERISK),
    NAMED(KEY_LEFTALT),    NAMED(KEY_SPACE),    NAMED(KEY_CAPSLOCK),   NAMED(KEY_F1),
    NAMED(KEY_F2),         NAMED(KEY_F3),       NAMED(KEY_F4),         NAMED(KEY_F5),
    NAMED(KEY_F6),         NAMED(KEY_F7),       NAMED(KEY_F8),         NAMED(KEY_F9),
    NAMED(KEY_F10),        NAMED(KEY_NUMLOCK),  NAMED(KEY_SCROLLLOCK), NAMED(KEY_F11),
    NAMED(KEY_F12),        NAMED(KEY_KPENTER),  NAMED(KEY_RIGHTCTRL),  NAMED(KEY_RIGHTALT),
    NAMED(KEY_HOME),       NAMED(KEY_UP),       NAMED(KEY_PAGEUP),     NAMED(KEY_LEFT),
    NAMED(KEY_RIGHT),      NAMED(KEY_END),      NAMED(KEY_DOWN),       NAMED(KEY_PAGEDOWN),
    NAMED(KEY_INSERT),     NAMED(KEY_DELETE),   NAMED(KEY_MUTE),       NAMED(KEY_VOLUMEDOWN),
    NAMED(KEY_VOLUMEUP),   NAMED(KEY_POWER),    NAMED(KEY_LEFTMETA),   NAMED(KEY_RIGHTMETA),
    NAMED(KEY_COMPOSE),    NAMED(KEY_NEXTSONG), NAMED(KEY_PLAYPAUSE),  NAMED(KEY_PREVIOUSSONG),
    NAMED(KEY_STOPCD),     NAMED(KEY_PLAYCD),   NAMED(KEY_MENU),       NAMED(KEY_OPTION),
    NAMED(BTN_LEFT),       NAMED(BTN_RIGHT),    NAMED(BTN_MIDDLE),     NAMED(BTN_SIDE),
    NAMED(BTN_EXTRA),
};

constexpr std::array type_names{
    NAMED(EV_SYN), NAMED(EV_KEY), NAMED(EV_REL), NAMED(EV_ABS),
    NAMED(EV_MSC), NAMED(EV_LED), NAMED(EV_REP),
};

constexpr std::array rel_names{
    NAMED(REL_X),
    NAMED(REL_Y),
    NAMED(REL_WHEEL),
    NAMED(REL_HWHEEL),
    NAMED(REL_WHEEL_HI_RES),
    NAMED(REL_HWHEEL_HI_RES),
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
    return lookup(key_names, code);
}

std::string describe(const record& r)
{
    std::string code;
    switch (r.type) {
    case EV_KEY: code = key_name(r.code); break;
    case EV_REL: code = lookup(rel_names, r.code); break;
    case EV_SYN: code = lookup(syn_names, r.code); break;
    case EV_MSC: code = lookup(msc_names, r.code); break;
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
