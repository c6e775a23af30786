#pragma once
// The layout of the generated table of key names, shared by its generator
// (cmake/generate_key_names.cmake writes key_name_table.cpp into the build
// tree) and its one reader, key_names.cpp.
//
// The table is a stream of 6-bit symbols, packed from the low bits up
// (symbol k is bits 6k to 6k+5 of the bytes taken as one little-endian
// number). It holds the names in code order, each stored without its KEY_
// or BTN_ prefix, in lower case, and as only the characters that it does
// not share with the previous name. An entry is:
//   any of: same_code_symbol    the entry names the previous code again
//                               (else it names the previous code plus one)
//           switch_prefix_symbol  its prefix is not the previous entry's
//           skip_symbol, s      the codes step s further (a gap)
//   then:   first_entry_symbol + n, n from 0 to 15: the first n characters
//           of the previous name begin this one
//   then:   the rest of the name, a symbol below first_entry_symbol each,
//           the character key_name_alphabet[symbol].
// The first entry follows code 0, a KEY_ name and an empty name. Of the
// names of one code, the one to print comes first.

#include "names/key_names.hpp"

#include <cstddef>
#include <cstdint>

constexpr char key_name_alphabet[] = "_0123456789abcdefghijklmnopqrstuvwxyz";
constexpr uint8_t first_entry_symbol = sizeof key_name_alphabet - 1; // 37
constexpr uint8_t most_shared = 15;
constexpr uint8_t same_code_symbol = first_entry_symbol + most_shared + 1;
constexpr uint8_t switch_prefix_symbol = same_code_symbol + 1;
constexpr uint8_t skip_symbol = same_code_symbol + 2;
static_assert(skip_symbol < 64, "every symbol fits in 6 bits");

// The packed symbols, with one byte more than they need so that a symbol is
// always read from two bytes.
extern const uint8_t key_name_table[];
extern const size_t key_name_symbols;
