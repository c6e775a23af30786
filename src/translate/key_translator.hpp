#pragma once

#include <linux/input.h>

// Translates one EV_KEY record of the keyboard: updates the Ctrl bit, mouse
// mode and the quit request, then sends what the key becomes to the virtual
// device, closed by a SYN_REPORT of its own.
void handle_key(input_event event);
