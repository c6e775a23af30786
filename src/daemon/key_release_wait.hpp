#pragma once

// Waits, up to two seconds, until no key of the keyboard is down, so that
// the grab does not swallow the release of a key held at start (the Enter
// that started the program from a shell). Returns at once for a handle
// that cannot report its key state.
void wait_for_keys_released(int keyboard_fd);
