#include "../vdev/virtual_device.hpp"
#include "emulator_records.hpp"
#include "event_loop.hpp"
#include "failure_message.hpp"
#include "key_release_wait.hpp"
#include "settings.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

constexpr char keyboard_path[] = "/dev/input/event0";

void print(int fd, const char* text)
{
    [[maybe_unused]] const ssize_t written = write(fd, text, strlen(text));
}

// Opens the keyboard node for blocking reads. A handle that select cannot
// watch is refused like a failed open, so it never reaches the loop.
int open_keyboard()
{
    const int fd = open(keyboard_path, O_RDONLY);
    if (fd >= FD_SETSIZE) {
        close(fd);
        errno = EMFILE;
        return -1;
    }
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    int keyboard_fd = -1;

    if (load_settings(argc, argv) != 0) {
        print(STDERR_FILENO, "usage: tavrex-mouse [repeat-rate-hz]\n");
        return 2;
    }

    emulator_state.uinput_fd = create_virtual_device();

    keyboard_fd = open_keyboard();
    if (keyboard_fd < 0) {
        report_failure("Could not open keyboard /dev/input/event0: ", errno);
        destroy_virtual_device(emulator_state.uinput_fd);
        return 1;
    }

    // A key still down now would have its release swallowed by the grab;
    // after the bound the grab goes ahead anyway.
    wait_for_keys_released(keyboard_fd);

    // The grab belongs to this handle: the kernel drops it when the handle
    // closes, so a process that dies can never leave the keyboard captured.
    // A refused grab (another program holds it) is not fatal: keys then
    // reach both that program and this one.
    ioctl(keyboard_fd, EVIOCGRAB, 1);

    const int status = run_event_loop(keyboard_fd);

    // The keyboard handle stays open and grabbed until the process ends.
    destroy_virtual_device(emulator_state.uinput_fd);
    return status;
}
