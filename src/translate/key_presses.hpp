#pragma once

#include <cstdint>

// What one record of key `code` (at most KEY_MAX) becomes, as a binding
// value (translate/binding.hpp): what the key's press became while its
// press is noted, otherwise what the mode in force makes of it (itself, or
// its mouse-mode binding). A press (value 1) of a key with no press noted
// notes what it became, and a motion or wheel direction counts one more
// key down on it; a release (value 0) forgets the note and that count.
// Other values change nothing: a key held since before start, whose press
// was never seen, follows the mode in force up to its release.
uint16_t key_action(uint16_t code, int32_t value);

// Whether any key is down on motion or wheel direction `binding`, by the
// notes above; false for every other binding.
bool direction_held(uint16_t binding);
