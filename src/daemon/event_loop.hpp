#pragma once

// Reads the keyboard in batches and hands every EV_KEY record to the key
// translator until the quit chord has been seen; in mouse mode each read is
// preceded by the mouse-mode wait. After a SYN_DROPPED the records up to the
// next SYN_REPORT are dropped, and every key handled as down that the
// keyboard now has up (all of them, where its state cannot be read) is
// handed on as released, unless a later record of the same batch names it;
// where the state could be read, a key that it has up and that is still
// handled as down after the batch's last record is released then. Nothing
// lost is replayed. `keyboard_fd` must be open and below FD_SETSIZE.
// Returns 0 after the quit chord, or 1 after printing why the keyboard can
// no longer be read. The virtual device is left to the caller.
int run_event_loop(int keyboard_fd);
