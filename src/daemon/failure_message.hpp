#pragma once

// Writes `what`, the reason for `error` (strerror, or "end of file" for 0)
// and a line end on standard error, unbuffered.
void report_failure(const char* what, int error);
