# cmake -DDEFINES=<file> -DOUTPUT=<file> -P generate_key_names.cmake
#
# Writes the table of key and button names (the layout is in
# src/names/key_name_table.hpp) from DEFINES, the definitions that the
# tree's compiler saw in <linux/input.h> (-E -dD, in the header's order).
#
# Taken: every KEY_xxx and BTN_xxx defined as a number or as another such
# name, which is followed to its number. Left out: KEY_RESERVED (code 0, no
# key), KEY_MIN_INTERESTING (another name of KEY_MUTE, kept for a
# heuristic), the *_CNT counts, a *_MAX that is a bound rather than a key
# (KEY_MAX; KEY_BRIGHTNESS_MAX is a key and stays), anything defined as an
# expression, and any code outside 1 to KEY_MAX.

file(STRINGS "${DEFINES}" lines REGEX "^#define (KEY|BTN)_[A-Z0-9_]+[ \t]")

set(names "")
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^#define ((KEY|BTN)_[A-Z0-9_]+)[ \t]+([^ \t]+)[ \t]*$")
        continue() # an expression with spaces
    endif()
    set(name ${CMAKE_MATCH_1})
    set(value ${CMAKE_MATCH_3})
    if(value MATCHES "^(0x[0-9a-fA-F]+|[1-9][0-9]*|0)$")
        math(EXPR number "${value}")
        set(number_of_${name} ${number})
        unset(alias_of_${name})
    elseif(value MATCHES "^(KEY|BTN)_[A-Z0-9_]+$")
        set(alias_of_${name} ${value})
        unset(number_of_${name})
    else()
        continue()
    endif()
    if(NOT DEFINED seen_${name})
        set(seen_${name} 1)
        list(APPEND names ${name})
    endif()
endforeach()

if(NOT DEFINED number_of_KEY_MAX)
    message(FATAL_ERROR "${DEFINES} defines no KEY_MAX: not the definitions of <linux/input.h>")
endif()
set(key_max ${number_of_KEY_MAX})

# Each name's code, following names to the number (a macro may name one
# defined after it); the printed name of each code is the last given as a
# number, or the first alias if no name of the code is.
set(entries "")
set(index 10000)
foreach(name IN LISTS names)
    math(EXPR index "${index} + 1")
    set(target ${name})
    foreach(hop RANGE 8)
        if(DEFINED number_of_${target} OR NOT DEFINED alias_of_${target})
            break()
        endif()
        set(target ${alias_of_${target}})
    endforeach()
    if(NOT DEFINED number_of_${target})
        continue()
    endif()
    set(code ${number_of_${target}})
    if(name MATCHES "^(KEY_RESERVED|KEY_MIN_INTERESTING)$" OR name MATCHES "_CNT$" OR
       (name MATCHES "_MAX$" AND NOT (DEFINED number_of_${name} AND code LESS key_max)) OR
       code LESS 1 OR code GREATER key_max)
        continue()
    endif()
    if(DEFINED number_of_${name})
        set(printed_${code} ${name})
    elseif(NOT DEFINED first_alias_${code})
        set(first_alias_${code} ${name})
    endif()
    set(code_of_${name} ${code})
    list(APPEND entries ${name})
endforeach()

# Sorted by code, the printed name first, the rest in the header's order:
# fixed-width numbers sort as text.
set(keys "")
set(index 10000)
foreach(name IN LISTS entries)
    math(EXPR index "${index} + 1")
    set(code ${code_of_${name}})
    if(NOT DEFINED printed_${code})
        set(printed_${code} ${first_alias_${code}})
    endif()
    set(rank 1)
    if(name STREQUAL printed_${code})
        set(rank 0)
    endif()
    math(EXPR sort_code "10000 + ${code}")
    list(APPEND keys "${sort_code}-${rank}-${index}-${name}")
endforeach()
list(SORT keys)

# The symbols, as src/names/key_name_table.hpp lays them out (the generated
# source checks the values used here).
set(alphabet "_0123456789abcdefghijklmnopqrstuvwxyz")
set(first_entry_symbol 37)
set(same_code_symbol 53)
set(switch_prefix_symbol 54)
set(skip_symbol 55)

set(symbols "")
set(listing "")
set(previous_code 0)
set(previous_prefix KEY_)
set(previous "")
set(longest "")
foreach(key IN LISTS keys)
    string(REGEX REPLACE "^[0-9]+-[0-9]+-[0-9]+-" "" name "${key}")
    set(code ${code_of_${name}})
    string(SUBSTRING "${name}" 0 4 prefix)
    string(SUBSTRING "${name}" 4 -1 rest)
    string(TOLOWER "${rest}" rest)

    string(LENGTH "${name}" length)
    string(LENGTH "${longest}" longest_length)
    if(length GREATER longest_length)
        set(longest ${name})
    endif()

    math(EXPR gap "${code} - ${previous_code} - 1")
    if(gap LESS 0)
        list(APPEND symbols ${same_code_symbol})
    endif()
    while(gap GREATER 0)
        set(skip ${gap})
        if(skip GREATER 63)
            set(skip 63)
        endif()
        list(APPEND symbols ${skip_symbol} ${skip})
        math(EXPR gap "${gap} - ${skip}")
    endwhile()
    if(NOT prefix STREQUAL previous_prefix)
        list(APPEND symbols ${switch_prefix_symbol})
    endif()

    # The characters shared with the previous name, at most 15.
    string(LENGTH "${rest}" rest_length)
    string(LENGTH "${previous}" previous_length)
    set(shared 0)
    while(shared LESS 15 AND shared LESS rest_length AND shared LESS previous_length)
        string(SUBSTRING "${rest}" ${shared} 1 a)
        string(SUBSTRING "${previous}" ${shared} 1 b)
        if(NOT a STREQUAL b)
            break()
        endif()
        math(EXPR shared "${shared} + 1")
    endwhile()
    math(EXPR entry_symbol "${first_entry_symbol} + ${shared}")
    list(APPEND symbols ${entry_symbol})
    math(EXPR last "${rest_length} - 1")
    if(shared LESS rest_length)
        foreach(at RANGE ${shared} ${last})
            string(SUBSTRING "${rest}" ${at} 1 c)
            string(FIND "${alphabet}" "${c}" index)
            list(APPEND symbols ${index})
        endforeach()
    endif()

    math(EXPR hex_code "${code}" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND listing "//   ${hex_code} ${name}\n")
    set(previous_code ${code})
    set(previous_prefix ${prefix})
    set(previous ${rest})
endforeach()

# Six bits a symbol, from the low bits up, and one byte more at the end.
set(bytes "")
set(bits 0)
set(pending 0)
foreach(value IN LISTS symbols)
    math(EXPR pending "${pending} | (${value} << ${bits})")
    math(EXPR bits "${bits} + 6")
    while(bits GREATER_EQUAL 8)
        math(EXPR byte "${pending} & 255" OUTPUT_FORMAT HEXADECIMAL)
        list(APPEND bytes ${byte})
        math(EXPR pending "${pending} >> 8")
        math(EXPR bits "${bits} - 8")
    endwhile()
endforeach()
if(bits GREATER 0)
    math(EXPR byte "${pending}" OUTPUT_FORMAT HEXADECIMAL)
    list(APPEND bytes ${byte})
endif()
list(APPEND bytes 0x0)
list(LENGTH symbols symbol_count)

set(body "")
set(column 0)
foreach(byte IN LISTS bytes)
    if(column EQUAL 0)
        string(APPEND body "   ")
    endif()
    string(APPEND body " ${byte},")
    math(EXPR column "(${column} + 1) % 12")
    if(column EQUAL 0)
        string(APPEND body "\n")
    endif()
endforeach()
if(NOT column EQUAL 0)
    string(APPEND body "\n")
endif()

file(WRITE "${OUTPUT}" "\
// Written by cmake/generate_key_names.cmake from the definitions of
// <linux/input.h> that this tree's compiler sees; the layout is in
// src/names/key_name_table.hpp. The names, in the table's order:
${listing}
#include \"names/key_name_table.hpp\"

static_assert(sizeof \"${longest}\" <= key_name_size, \"the longest name fits\");
static_assert(first_entry_symbol == ${first_entry_symbol} && same_code_symbol == ${same_code_symbol} &&
                  switch_prefix_symbol == ${switch_prefix_symbol} && skip_symbol == ${skip_symbol} &&
                  most_shared == 15,
              \"the symbols that generate_key_names.cmake writes\");

const uint8_t key_name_table[] = {
${body}};

const size_t key_name_symbols = ${symbol_count};
")
