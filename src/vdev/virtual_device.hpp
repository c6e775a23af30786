#pragma once

#include <cstdint>

struct key_set;

// Registers "Tavrex Mouse Emulator" through the uinput node and returns its
// handle, with the keys that device_keys (vdev/device_keys.hpp) gives for
// `keyboard_keys`, the source keyboard's codes, and the wheel axes when a
// key is bound to scroll. Does not return on failure: prints the reason and
// ends the process with status 1.
int create_virtual_device(const key_set& keyboard_keys);

// As create_virtual_device, with the uinput node at `path`.
int create_virtual_device_at(const char* path, const key_set& keyboard_keys);

// Writes one input_event record, time fields zero, to `fd` in one write.
// Returns 0 when the whole record went out; otherwise prints
// "Error sending Event" (no line end) on standard error and returns -1.
int emit_event(int fd, uint16_t type, uint16_t code, int32_t value);

// Removes the device and closes its handle; failures are not reported.
void destroy_virtual_device(int fd);
