#include "daemon/event_loop.hpp"

#include "daemon/emulator_records.hpp"
#include "daemon/message.hpp"
#include "translate/pointer_motion.hpp"

#include <cerrno>
#include <linux/input.h>
#include <unistd.h>

namespace {

// 64 records: 1024 bytes where input_event is 16 bytes, more on 64-bit.
constexpr int batch_records = 64;

} // namespace

int run_event_loop(int keyboard_fd, key_state_reader read_state)
{
    input_event batch[batch_records];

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
        keyboard_read current{keyboard_fd, read_state, batch,
                              static_cast<size_t>(bytes) / sizeof(input_event)};
        for (size_t index = 0; index < current.count; ++index)
            take_keyboard_record(current, index);
        end_keyboard_read(current);
    }
    return 0;
}
