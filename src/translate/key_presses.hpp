#pragma once

#include <cstdint>

// What one record of key `code` (at most KEY_MAX) becomes, as a binding
// value (translate/binding.hpp): what the key's press became while its
// press is noted, otherwise what the mode in force makes of it (itself, or
// its mouse-mode binding). A press (1) or an autorepeat (2) of a key with no
// press noted notes what it became, and a motion or wheel direction (each
// of a diagonal's two) or slow counts one more key down on it; a release
// (value 0) forgets the note and that count. Other values note nothing, as
// the keyboard room notes keys down (1 or 2 only), and a key with nothing
// noted (held since before start and never repeated) follows the mode in
// force.
uint16_t key_action(uint16_t code, int32_t value);

// Of the motion directions `directions` (bits of held_directions), those
// that some key is down on, by the notes above.
int32_t motion_held(int32_t directions);

// Whether any key is down on wheel direction `binding` (binding_scroll_up
// to binding_scroll_right), by the notes above.
bool scroll_held(uint16_t binding);

// Whether a slow key is down, by the notes above.
bool slow_held();
