# cmake -DDEFINES=<file> -DOUTPUT=<file> -P generate_led_names.cmake
#
# Writes the table of LED names (the layout is in src/names/led_name_table.hpp)
# from DEFINES, the definitions that the tree's compiler saw in
# <linux/input.h> (-E -dD, in the header's order).
#
# Taken: every LED_xxx defined as a number from 0 to LED_MAX. Left out:
# LED_MAX and LED_CNT, which are bounds, and anything defined otherwise.

file(STRINGS "${DEFINES}" lines REGEX "^#define LED_[A-Z0-9_]+[ \t]")

set(body "")
set(longest "")
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^#define LED_([A-Z0-9_]+)[ \t]+(0x[0-9a-fA-F]+|[0-9]+)[ \t]*$")
        continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    math(EXPR code "${CMAKE_MATCH_2}")
    if(name STREQUAL "MAX")
        set(led_max ${code})
        continue()
    endif()
    string(TOLOWER "${name}" lower)
    string(LENGTH "${lower}" length)
    string(LENGTH "${longest}" longest_length)
    if(length GREATER longest_length)
        set(longest ${lower})
    endif()
    string(APPEND body "    {\"${lower}\", ${code}},\n")
endforeach()

if(NOT DEFINED led_max OR body STREQUAL "")
    message(FATAL_ERROR "${DEFINES} defines no LED_MAX or no LED: not the definitions of <linux/input.h>")
endif()

file(WRITE "${OUTPUT}" "\
// Written by cmake/generate_led_names.cmake from the definitions of
// <linux/input.h> that this tree's compiler sees; the layout is in
// src/names/led_name_table.hpp.
#include \"names/led_name_table.hpp\"

static_assert(LED_MAX == ${led_max}, \"the LED_MAX of the names\");
static_assert(sizeof \"${longest}\" <= sizeof led_name::name, \"the longest name fits\");

const led_name led_names[] = {
${body}};

const size_t led_name_count = sizeof led_names / sizeof led_names[0];
")
