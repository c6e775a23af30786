#include "event_loop.hpp"

#include "../translate/key_translator.hpp"
#include "../translate/pointer_motion.hpp"
#include "emulator_records.hpp"
#include "failure_message.hpp"
#include "key_resync.hpp"

#include <cerrno>
#include <linux/input.h>
#include <unistd.h>

namespace {

// 64 records: 1024 bytes where input_event is 16 bytes, more on 64-bit.
constexpr int batch_records = 64;

bool is_syn(const input_event& event, __u16 code)
{
    return event.type == EV_SYN && event.code == code;
}

// The report that ends a drop has been read: hands on the releases that the
// gap may have taken. A code that a key record later in this batch names
// (before any further drop) is left to that record: it came after the gap,
// and a release made up now would be repeated or undone by it; the state is
// compared once more at the batch's end. Returns whether the state was read;
// when it cannot be, every code noted down and not named later is released.
bool resync_after_drop(int keyboard_fd, key_set& keyboard, const input_event* rest, ssize_t count)
{
    key_set named{};
    for (ssize_t index = 0; index < count && !is_syn(rest[index], SYN_DROPPED); ++index) {
        if (rest[index].type == EV_KEY)
            key_set_add(named, rest[index].code);
    }
    const bool known = read_key_state(keyboard_fd, keyboard);
    release_keys_up(known ? &keyboard : nullptr, &named);
    return known;
}

} // namespace

int run_event_loop(int keyboard_fd)
{
    input_event batch[batch_records];
    // After a SYN_DROPPED the kernel has lost records for this handle; what
    // follows up to the next SYN_REPORT is the rest of a report whose start
    // is gone, and is dropped, in this read or a later one.
    bool dropping = false;
    key_set keyboard{};

    while (emulator_state.quit_requested == 0) {
        if (emulator_state.mouse_mode != 0) {
            const wait_result waited = mouse_mode_wait(keyboard_fd);
            if (waited == wait_result::failed) {
                report_failure("Keyboard wait failed: ", errno);
                return 1;
            }
            if (waited == wait_result::pass_done)
                continue;
        }

        const ssize_t bytes = read(keyboard_fd, batch, sizeof batch);
        if (bytes < 0 && errno == EINTR)
            continue;
        // A keyboard that has gone away reads as an error or, on a pipe or
        // socket, as end of file; either way no key will come again.
        if (bytes <= 0) {
            report_failure("Keyboard read failed: ", bytes < 0 ? errno : 0);
            return 1;
        }

        // A partial record at the end is ignored.
        const ssize_t records = bytes / static_cast<ssize_t>(sizeof(input_event));
        bool state_read = false;
        for (ssize_t index = 0; index < records; ++index) {
            const input_event& event = batch[index];
            if (dropping) {
                if (is_syn(event, SYN_REPORT)) {
                    dropping = false;
                    state_read = resync_after_drop(keyboard_fd, keyboard, batch + index + 1,
                                                   records - index - 1) ||
                                 state_read;
                }
            } else if (is_syn(event, SYN_DROPPED)) {
                dropping = true;
            } else if (event.type == EV_KEY) {
                forward_key(event);
            }
        }
        // Reading the state dropped the key records queued behind this
        // batch, so a key pressed in the batch after the drop may have lost
        // its release there: the state, newer than every record read, says.
        if (state_read)
            release_keys_up(&keyboard, nullptr);
    }
    return 0;
}
