#pragma once

// The daemon's one way to say something: write(2) straight to the handle,
// nothing buffered, so that a message is out even when the process ends
// right after it. A write that fails is not reported (there is nowhere
// left to report it).

// Writes `text` to `fd`.
void print(int fd, const char* text);

// Writes `what`, the reason for `error` (strerror, or "end of file" for 0)
// and a line end on standard error.
void report_failure(const char* what, int error);
