#pragma once

#include <linux/input.h>

// Translates one EV_KEY record of the keyboard: updates the Ctrl bit (set
// by a press of left Ctrl, kept through its autorepeats, cleared by its
// release), mouse mode and the quit request (the toggle and the hold key
// are emulator_settings'), then sends what the key becomes to the virtual
// device, closed by a SYN_REPORT of its own. A key's autorepeats and
// release become what its press became, whatever the mode when they arrive
// (translate/key_presses.hpp). The toggle's records go out unchanged when it
// is KEY_OPTION and are not sent at all for any other toggle; the hold
// key's are never sent: its press (or a first autorepeat) turns mouse mode
// on and its release brings back the mode from before the press, whatever
// the toggle did between. A record that becomes nothing (the release of a
// wheel direction, or of a direction another key still holds; any record
// of slow; a drag or double-click record other than a press) sends no
// report; a double-click press sends four, and leaving mouse mode with a
// drag latched sends the button's release as a report of its own first.
void handle_key(input_event event);
