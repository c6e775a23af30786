#pragma once

#include <cstdint>

// What one record of key `code` (at most KEY_MAX) becomes, as a binding
// value (translate/binding.hpp): what the key's press became while its
// press is noted, otherwise what the mode in force makes of it (itself, or
// its mouse-mode binding). A press (1) or an autorepeat (2) of a key with no
// press noted notes what it became, and a motion or wheel
// direction counts one more key down on it; a release (value 0) forgets the
// note and that count. Other values note nothing, as the keyboard room
// notes keys down (1 or 2 only), and a key with nothing noted (held since
// before start and never repeated) follows the mode in force.
uint16_t key_action(uint16_t code, int32_t value);

// Whether any key is down on motion or wheel direction `binding`, by the
// notes above; false for every other binding.
bool direction_held(uint16_t binding);
