/*
 * Builds key sequences in which the grouping matters: tap puts press and release in one packet,
 * press_release in two, and operator+ appends packets without merging them.
 */
#include "harness/typing.hpp"

namespace vm {

packet tap(std::uint16_t code)
{
    return {key(code, 1), key(code, 0)};
}

packets press_release(std::uint16_t code)
{
    return {{key(code, 1)}, {key(code, 0)}};
}

packets down(std::uint16_t code)
{
    return {{key(code, 1)}};
}

packets up(std::uint16_t code)
{
    return {{key(code, 0)}};
}

packets operator+(packets a, const packets& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

reports seen_press_release(std::uint16_t code)
{
    return {{key(code, 1)}, {key(code, 0)}};
}

} // namespace vm
