/*
 * Translates between LED names and codes by linear search. A name is tried against the small
 * class-device list first, then against the generated header table with any prefix removed. The
 * way back reads the generated table alone, so it yields kernel names only.
 */
#include "names/led_names.hpp"

#include "names/led_name_table.hpp"
#include "names/letters.hpp"

#include <cstring>

namespace {

constexpr char prefix[] = "LED_";
constexpr size_t prefix_length = sizeof prefix - 1;

// The lock lights by the names that input-leds gives their LED class
// devices (drivers/input/input-leds.c), which the header does not hold.
struct class_name {
    char name[11];
    uint8_t code;
};
constexpr class_name class_names[] = {
    {"numlock", LED_NUML},
    {"capslock", LED_CAPSL},
    {"scrolllock", LED_SCROLLL},
};

bool is_name(const char* text, size_t length, const char* lower_case)
{
    // The length test comes first: it keeps same_letters within lower_case and refuses a mere
    // beginning, such as `caps` for `capslock`.
    return strlen(lower_case) == length && same_letters(text, lower_case, length);
}

} // namespace

int32_t led_code_by_name(const char* name, size_t length)
{
    for (const class_name& known : class_names)
        if (is_name(name, length, known.name))
            return known.code;
    // The class names were tried before this cut, so `led_capslock` does not match through them.
    if (length > prefix_length && same_letters(name, "led_", prefix_length)) {
        name += prefix_length;
        length -= prefix_length;
    }
    for (size_t i = 0; i < led_name_count; ++i)
        if (is_name(name, length, led_names[i].name))
            return led_names[i].code;
    // Not 0, which is the code of LED_NUML.
    return -1;
}

bool led_name_of(int32_t code, char (&name)[led_name_size])
{
    for (size_t i = 0; i < led_name_count; ++i) {
        if (led_names[i].code != code)
            continue;
        memcpy(name, prefix, prefix_length);
        size_t length = 0;
        for (const char c : led_names[i].name) {
            if (c == '\0')
                break;
            name[prefix_length + length++] = upper(c);
        }
        name[prefix_length + length] = '\0';
        return true;
    }
    return false;
}
