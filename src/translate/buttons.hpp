#pragma once

#include <cstdint>

// One record of a drag key. A press (1) with no drag latched, in mouse mode,
// sends BTN_LEFT 1 and latches it; a press with one latched sends BTN_LEFT 0
// and lets go of it. Either way without the closing SYN_REPORT, and
// returns true; every other record (an autorepeat, a release, a press
// outside mouse mode with nothing latched) sends nothing and returns false.
bool drag_key_step(int32_t value);

// One record of a double-click key: a press (1) sends two clicks of the
// left button, BTN_LEFT 1, 0, 1 and 0, each but the last closed by a
// SYN_REPORT of its own (the caller closes the last), lets go of a latched
// drag and returns true; every other record sends nothing and returns false.
bool double_click_key_step(int32_t value);

// Notes that BTN_LEFT went out with `value`: a release (0) lets go of a
// latched drag, whatever key sent it, since the button is up.
void left_button_sent(int32_t value);

// Where a drag is latched, sends BTN_LEFT 0 as a report of its own and lets
// go of it; otherwise nothing.
void release_drag();
