#pragma once
// The layout of the generated table of LED names, shared by its generator
// (cmake/generate_led_names.cmake writes led_name_table.cpp into the build
// tree) and its one reader, led_names.cpp: each LED_ name of the header in
// the header's order, stored without its prefix, in lower case.

#include <cstddef>
#include <cstdint>
#include <linux/input.h>

struct led_name {
    char name[12];
    uint8_t code;
};

extern const led_name led_names[];
extern const size_t led_name_count;
