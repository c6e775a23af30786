#pragma once

#include <cstdint>

struct key_set;

// Registers "Tavrex Mouse Emulator" through the uinput node and returns its
// handle: keys and buttons `keys`, relative X and Y, with `wheels` the four
// wheel axes (REL_WHEEL, REL_HWHEEL and their high-resolution kin), and
// EV_LED with the LEDs of `leds` (bit n: LED code n) where there are any.
// With LEDs the node is opened for reading too, so that the handle gives
// back the LED records that readers make the device take; where reading is
// refused, it is opened for writing only and `leds` is cleared: the device
// then declares none. Does not return on failure: prints the reason and
// ends the process with status 1.
int create_virtual_device(const key_set& keys, bool wheels, uint32_t& leds);

// As create_virtual_device, with the uinput node at `path`.
int create_virtual_device_at(const char* path, const key_set& keys, bool wheels, uint32_t& leds);

// Writes one input_event record, time fields zero, to `fd` in one write.
// Returns 0 when the whole record went out; otherwise prints
// "Error sending Event" (no line end) on standard error and returns -1.
int emit_event(int fd, uint16_t type, uint16_t code, int32_t value);

// Removes the device and closes its handle; failures are not reported.
void destroy_virtual_device(int fd);
