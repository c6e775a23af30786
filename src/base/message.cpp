/*
 * Puts a failure line together from three separate write calls.
 */
#include "base/message.hpp"

#include <cstring>
#include <unistd.h>

void print(int fd, const char* text)
{
    [[maybe_unused]] const ssize_t written = write(fd, text, strlen(text));
}

void report_failure(const char* what, int error)
{
    print(STDERR_FILENO, what);
    // `error` is a copy, so the print above cannot change it.
    print(STDERR_FILENO, error != 0 ? strerror(error) : "end of file");
    print(STDERR_FILENO, "\n");
}
