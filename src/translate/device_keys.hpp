#pragma once

#include "base/key_set.hpp"

// The key codes the virtual device declares: every code from 0 to 255 and
// the three buttons; every code above 255 in `keyboard` (the source
// keyboard's own) except the toggle and the hold key and the button ranges BTN_MISC to
// KEY_OK - 1 and BTN_TRIGGER_HAPPY to BTN_TRIGGER_HAPPY40, which would make
// clients take the device for a joystick, tablet or gamepad; and every
// code a key is bound to be sent as, whatever its range, but the toggle,
// which readers never see. A key bound to its own code stays itself and
// adds nothing.
void device_keys(const key_set& keyboard, key_set& declared);

// Whether some key is bound to a wheel direction: only then does the
// device declare the wheel axes.
bool wheel_bound();
