#pragma once
// The letter case of the kernel's names, for their look-ups: ASCII only,
// whatever the locale (the daemon sets none).

#include <cstddef>

inline char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the `length` characters at `text` are `lower_case` in any case.
inline bool same_letters(const char* text, const char* lower_case, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (lower(text[i]) != lower_case[i])
            return false;
    return true;
}
