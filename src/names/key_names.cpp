/*
 * Looks up key names and codes by decoding the packed table from its start on each call.
 * read_entry rebuilds each entry on top of the previous one, so a search begins with a fresh
 * table_entry and reads in order. Both look-ups walk the table this way and stop as early as its
 * order allows.
 */
#include "names/key_names.hpp"

#include "names/key_name_table.hpp"
#include "names/letters.hpp"

namespace {

constexpr size_t prefix_length = 4; // "KEY_", "BTN_"

unsigned symbol(size_t index)
{
    // Symbol 1 starts at bit 6, so it takes 2 bits from byte 0 and 4 from byte 1; no symbol
    // reaches a third byte.
    const size_t bit = index * 6;
    const unsigned pair = key_name_table[bit / 8] | unsigned{key_name_table[bit / 8 + 1]} << 8;
    return pair >> (bit % 8) & 0x3f;
}

// One entry of the table, read in order: each one's code, prefix and name
// build on the previous one's.
struct table_entry {
    size_t next = 0; // the index of the next entry's first symbol
    int32_t code = 0;
    bool button = false;
    size_t length = 0;
    char name[key_name_size - prefix_length - 1]; // lower case, not terminated
};

bool read_entry(table_entry& entry)
{
    int32_t step = 1;
    unsigned s = 0;
    for (;;) {
        if (entry.next >= key_name_symbols)
            return false;
        s = symbol(entry.next++);
        if (s == same_code_symbol)
            step = 0;
        else if (s == switch_prefix_symbol)
            entry.button = !entry.button;
        else if (s == skip_symbol)
            entry.code += static_cast<int32_t>(symbol(entry.next++));
        else
            break;
    }
    // A skip adds to the usual step: after code 10, a skip of 3 gives 14.
    entry.code += step;
    // The shared characters are still in name from the previous entry, so setting the length is
    // enough to keep them.
    entry.length = s - first_entry_symbol;
    // Only peeks, so the symbol that opens the next entry is left for the next call.
    while (entry.next < key_name_symbols && (s = symbol(entry.next)) < first_entry_symbol &&
           entry.length < sizeof entry.name) {
        entry.name[entry.length++] = key_name_alphabet[s];
        ++entry.next;
    }
    return true;
}

} // namespace

int32_t key_code_by_name(const char* name, size_t length)
{
    enum class prefix { either, key, button };
    prefix wanted = prefix::either;
    if (length > prefix_length && same_letters(name, "key_", prefix_length))
        wanted = prefix::key;
    else if (length > prefix_length && same_letters(name, "btn_", prefix_length))
        wanted = prefix::button;
    if (wanted != prefix::either) {
        name += prefix_length;
        length -= prefix_length;
    }

    int32_t button_code = 0;
    table_entry entry;
    while (read_entry(entry)) {
        if (entry.length != length || !same_letters(name, entry.name, length))
            continue;
        if (!entry.button && wanted != prefix::button)
            return entry.code;
        // A KEY_ name further on would win, so the first BTN_ match waits until the table ends.
        if (entry.button && wanted != prefix::key && button_code == 0)
            button_code = entry.code;
    }
    return button_code;
}

bool key_name_of(int32_t code, char (&name)[key_name_size])
{
    table_entry entry;
    // Codes never decrease along the table, so a larger one ends the search.
    while (read_entry(entry) && entry.code <= code) {
        if (entry.code != code)
            continue;
        const char* prefix = entry.button ? "BTN_" : "KEY_";
        for (size_t i = 0; i < prefix_length; ++i)
            name[i] = prefix[i];
        for (size_t i = 0; i < entry.length; ++i)
            name[prefix_length + i] = upper(entry.name[i]);
        name[prefix_length + entry.length] = '\0';
        return true;
    }
    return false;
}
