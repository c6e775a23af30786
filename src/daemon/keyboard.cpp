#include "daemon/keyboard.hpp"

#include "daemon/emulator_records.hpp"
#include "translate/key_translator.hpp"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

constexpr int poll_interval_ms = 10;
constexpr int max_wait_ms = 2000;

bool is_syn(const input_event& event, __u16 code)
{
    return event.type == EV_SYN && event.code == code;
}

bool any_key(const key_set& keys)
{
    for (const unsigned long word : keys.words) {
        if (word != 0)
            return true;
    }
    return false;
}

// The report that ends a drop is record `index` of `read`: the releases
// that the gap may have taken are handed on, sparing the codes that key
// records after it name before any further drop.
void resync_after_drop(keyboard_read& read, size_t index)
{
    key_set named{};
    for (size_t later = index + 1; later < read.count; ++later) {
        const input_event& event = read.records[later];
        if (is_syn(event, SYN_DROPPED))
            break;
        if (event.type == EV_KEY)
            key_set_add(named, event.code);
    }
    const bool known = read_key_state(read.read_state, read.keyboard_fd, read.state);
    read.state_known = read.state_known || known;
    release_keys_up(known ? &read.state : nullptr, &named);
}

// ioctl's request parameter: unsigned long in glibc, int in musl. A request
// built at run time from a size is converted to it explicitly.
template <typename function>
struct ioctl_request;
template <typename request>
struct ioctl_request<int (*)(int, request, ...)> {
    using type = request;
};
template <typename request>
struct ioctl_request<int (*)(int, request, ...) noexcept> {
    using type = request;
};
using ioctl_request_type = ioctl_request<decltype(&ioctl)>::type;

} // namespace

int open_keyboard(const char* path)
{
    // Writing is for the lights: while the daemon holds the grab, the kernel
    // takes LED records from the grabbing handle alone (input_inject_event).
    // Where writing is refused (a sandbox that lets the node be read only,
    // a node that is not writable) the keys still pass, and the lights stay
    // as they are.
    int fd = open(path, O_RDWR);
    if (fd < 0)
        fd = open(path, O_RDONLY);
    if (fd >= FD_SETSIZE) {
        close(fd);
        errno = EMFILE;
        return -1;
    }
    return fd;
}

bool read_keyboard_keys(int keyboard_fd, key_set& keys)
{
    // The kernel copies the bits as unsigned long words (handle_eviocgbit,
    // bits_to_user); a handle that is not an evdev node refuses the request
    // and the set stays as it was.
    return ioctl(keyboard_fd, EVIOCGBIT(EV_KEY, sizeof keys.words), keys.words) >= 0;
}

int read_kernel_key_state(int keyboard_fd, void* bits, size_t size)
{
    // The kernel copies the key state and, under the same lock, drops every
    // EV_KEY record still queued for this handle, with the reports that
    // leaves empty (evdev_handle_get_val, __evdev_flush_queue). The state
    // is thus what this handle would know after reading its whole queue:
    // a release dropped there is a code the state has up, handed on by the
    // resync; a press dropped there is lost, as are those of the gap. The
    // records already read are older than the state and included in it.
    return ioctl(keyboard_fd, static_cast<ioctl_request_type>(EVIOCGKEY(size)), bits);
}

bool read_key_state(key_state_reader read_state, int keyboard_fd, key_set& state)
{
    key_set read_now{};
    if (read_state(keyboard_fd, read_now.words, sizeof read_now.words) < 0)
        return false;
    state = read_now;
    return true;
}

void wait_for_keys_released(int keyboard_fd, key_state_reader read_state)
{
    // Reading the state drops the key records queued on this handle, which
    // is what start-up wants: until the grab every other reader of the
    // keyboard gets them too, so forwarding them afterwards would type them
    // twice.
    const timespec pause{0, poll_interval_ms * 1000000L};
    for (int waited_ms = 0; waited_ms < max_wait_ms; waited_ms += poll_interval_ms) {
        key_set state{};
        if (!read_key_state(read_state, keyboard_fd, state) || !any_key(state))
            return;
        nanosleep(&pause, nullptr);
    }
}

void forward_key(input_event event)
{
    if (event.value == 1 || event.value == 2)
        key_set_add(emulator_keys.down, event.code);
    else if (event.value == 0)
        key_set_remove(emulator_keys.down, event.code);
    handle_key(event);
}

void release_keys_up(const key_set* keyboard, const key_set* spared)
{
    for (unsigned code = 0; code <= KEY_MAX; ++code) {
        if (!key_set_has(emulator_keys.down, code))
            continue;
        if (keyboard != nullptr && key_set_has(*keyboard, code))
            continue;
        if (spared != nullptr && key_set_has(*spared, code))
            continue;
        input_event release{};
        release.type = EV_KEY;
        release.code = static_cast<__u16>(code);
        release.value = 0;
        forward_key(release);
    }
}

void take_keyboard_record(keyboard_read& read, size_t index)
{
    const input_event& event = read.records[index];
    if (emulator_keys.dropping != 0) {
        if (is_syn(event, SYN_REPORT)) {
            emulator_keys.dropping = 0;
            resync_after_drop(read, index);
        }
    } else if (is_syn(event, SYN_DROPPED)) {
        emulator_keys.dropping = 1;
    } else if (event.type == EV_KEY) {
        forward_key(event);
    }
}

void end_keyboard_read(const keyboard_read& read)
{
    if (read.state_known)
        release_keys_up(&read.state, nullptr);
}
