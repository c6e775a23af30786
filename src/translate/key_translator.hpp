#pragma once

#include <linux/input.h>

// Translates one EV_KEY record of the keyboard: updates the Ctrl bit, mouse
// mode and the quit request (the toggle key is emulator_settings'), then
// sends what the key becomes to the virtual device, closed by a SYN_REPORT
// of its own. A key's autorepeats and release become what its press became,
// whatever the mode when they arrive (translate/key_presses.hpp). The
// toggle's records go out unchanged when it is KEY_OPTION and are not sent
// at all for any other toggle; a record that becomes nothing (the release
// of a wheel direction, or of a direction another key still holds) sends
// no report.
void handle_key(input_event event);
