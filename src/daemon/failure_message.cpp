/*
 * Prints a failure line as three writes to standard error.
 */
#include "failure_message.hpp"

#include <cstring>
#include <unistd.h>

void report_failure(const char* what, int error)
{
    const char* reason = error != 0 ? strerror(error) : "end of file";
    // Results are stored but not acted on; a failed write loses its part.
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, what, strlen(what));
    written = write(STDERR_FILENO, reason, strlen(reason));
    written = write(STDERR_FILENO, "\n", 1);
}
