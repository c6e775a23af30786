// Drives the key translator and the repeat tick with arbitrary key
// sessions and checks every step against the motion invariants and an
// independent model of the translation.

#include "device_pair.hpp"
#include "fuzz_steps.hpp"
#include "step_checks.hpp"
#include "translation_model.hpp"

#include "common/reset_records.hpp"
#include "daemon/emulator_records.hpp"
#include "translate/key_translator.hpp"
#include "translate/pointer_motion.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <linux/input.h>

namespace {

class session {
public:
    explicit session(const device_pair& device) : device_(device)
    {
        // Both records start afresh for every input, as at process start.
        reset_records();
        emulator_state.uinput_fd = device_.daemon_end;
        step_records(device_.fuzzer_end, step_label{"start"});
    }

    void run(const step& s)
    {
        ++index_;
        switch (s.kind) {
        case step_kind::key: key(s.code, s.value); break;
        case step_kind::toggle:
            key(KEY_OPTION, 1);
            key(KEY_OPTION, 0);
            break;
        case step_kind::ticks:
            for (uint32_t i = 0; i < s.count; ++i)
                tick();
            break;
        case step_kind::long_hold: long_hold(s.count); break;
        }
    }

private:
    void key(uint16_t code, int32_t value)
    {
        const step_label label{nullptr, index_, false, code, value};
        const int32_t quit_before = emulator_state.quit_requested;
        handle_key(to_event(::key(code, value)));
        const std::vector<record> got = step_records(device_.fuzzer_end, label);
        check_invariants(label, quit_before);
        check_key_report_shape(label, code, got);
        check_matches_model(label, got, model_.key(code, value), model_);
    }

    void tick()
    {
        const step_label label{nullptr, index_, true, 0, 0};
        const int32_t quit_before = emulator_state.quit_requested;
        const int32_t held_before = emulator_state.held_directions;
        repeat_tick();
        const std::vector<record> got = step_records(device_.fuzzer_end, label);
        check_invariants(label, quit_before);
        check_tick_report_shape(label, held_before, got);
        check_matches_model(label, got, model_.tick(), model_);
    }

    // Billions of ticks are out of a run's reach, so the counter is moved
    // to where they would have left it. Only while something moves: at
    // rest the count is 0 by construction.
    void long_hold(uint32_t below_max)
    {
        if (model_.at_rest())
            return;
        const uint32_t counter = std::numeric_limits<uint32_t>::max() - below_max;
        model_.accel_counter = counter;
        emulator_state.accel_counter = counter;
        emulator_state.accel_multiplier = model_.accel_multiplier();
    }

    device_pair device_;
    translation_model model_;
    size_t index_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const device_pair device = open_device_pair();
    session s(device);
    step_reader reader(data, size);
    step next;
    while (reader.next(next))
        s.run(next);
    return 0;
}
