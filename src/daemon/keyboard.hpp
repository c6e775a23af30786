#pragma once

// The daemon's view of its keyboard: the handle, its key state, the keys
// handed on as down (emulator_keys), and the drop filter that every record
// of a read passes on its way to the key translator.

#include "base/key_set.hpp"

#include <cstddef>
#include <linux/input.h>

// Opens the keyboard node at `path` for blocking reads, and for writes
// where it may, else for reading only. Returns the handle, or -1 with errno
// set by the read-only open; a handle that select cannot watch (FD_SETSIZE
// or above) is refused like a failed open, with EMFILE, so it never reaches
// the loop.
int open_keyboard(const char* path);

// The keys the keyboard reports (EVIOCGBIT(EV_KEY)) into `keys`; false,
// with `keys` as it was, where the handle is not an evdev node.
bool read_keyboard_keys(int keyboard_fd, key_set& keys);

// The key-state read: fills `size` bytes at `bits` with the keyboard's key
// bitmap, as EVIOCGKEY(size) does, in the layout of key_set; returns a
// negative number, having filled nothing, when the handle has none. The
// daemon passes read_kernel_key_state; a test may pass a script of its own.
using key_state_reader = int (*)(int keyboard_fd, void* bits, size_t size);

// The kernel's key-state read, EVIOCGKEY. It drops the key records still
// queued on the handle (see keyboard.cpp).
int read_kernel_key_state(int keyboard_fd, void* bits, size_t size);

// Reads the keyboard's whole key state through `read_state`; false, with
// `state` untouched, when the handle has none (it is not an evdev node).
bool read_key_state(key_state_reader read_state, int keyboard_fd, key_set& state);

// Waits, up to two seconds, until `read_state` has no key of the keyboard
// down, so that the grab does not swallow the release of a key held at
// start (the Enter that started the program from a shell). Returns at once
// for a handle that cannot report its key state.
void wait_for_keys_released(int keyboard_fd, key_state_reader read_state);

// Hands one EV_KEY record of the keyboard to handle_key and notes its code
// in emulator_keys.down as handled down (value 1 or 2) or up (0); other
// values leave the note as it was. Codes above KEY_MAX are handed on but
// not noted.
void forward_key(input_event event);

// Hands handle_key a release (value 0), in the order of the codes, of every
// code noted down that `keyboard` has up and `spared` does not hold, as if
// the keyboard had sent it; the release is noted like any other. A null
// `keyboard` stands for a key state that could not be read: every code noted
// down counts as up. A null `spared` spares nothing.
void release_keys_up(const key_set* keyboard, const key_set* spared);

// One read of the keyboard on its way through the drop filter. The caller
// sets the handle, its key-state read and the whole records read; the
// filter notes whether a resync read the key state, and what it said, for
// the read's end.
struct keyboard_read {
    int keyboard_fd;
    key_state_reader read_state;
    const input_event* records;
    size_t count;
    bool state_known = false;
    key_set state{};
};

// Takes record `index` of `read` through the drop filter. Outside a drop a
// key record goes to forward_key, and every other record goes nowhere. A
// SYN_DROPPED starts a drop (emulator_keys.dropping): the kernel lost
// records for this handle, and what follows up to the next SYN_REPORT, in
// this read or a later one, is the rest of a report whose start is gone and
// is dropped. At that SYN_REPORT the key state is read, and every key noted
// down that it has up (all of them, where it cannot be read) is released
// through release_keys_up, but for a code that a key record later in this
// read names before any further drop: that record came after the gap, and
// a release made up now would be repeated or undone by it. Nothing lost is
// replayed.
void take_keyboard_record(keyboard_read& read, size_t index);

// After the last record of `read`: where a resync in it read the key state,
// every key still noted down that the state has up is released. Reading the
// state dropped the key records queued behind this read, so a key pressed
// in it after a drop may have lost its release there; the state, newer than
// every record read, says.
void end_keyboard_read(const keyboard_read& read);
