// Drives the key translator and the repeat tick with arbitrary key
// sessions, under an arbitrary toggle key and mouse-mode bindings, with
// drops of records and the resync after them placed among the keys, and
// checks every step against the motion invariants and an independent model
// of the translation; and whenever every key is up, that nothing is down on
// the device and no direction is held.

#include "device_keys.hpp"
#include "device_pair.hpp"
#include "fuzz_steps.hpp"
#include "step_checks.hpp"
#include "translation_model.hpp"

#include "common/names.hpp"
#include "daemon/emulator_records.hpp"
#include "daemon/keyboard.hpp"
#include "support/reset_records.hpp"
#include "translate/binding.hpp"
#include "translate/key_translator.hpp"
#include "translate/pointer_motion.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <linux/input.h>

namespace {

// The value that the command line writes into mouse mode's key table for
// binding `b`.
uint16_t binding_value(const setup_binding& b)
{
    switch (b.action) {
    case bound_action::left_button: return BTN_LEFT;
    case bound_action::right_button: return BTN_RIGHT;
    case bound_action::middle_button: return BTN_MIDDLE;
    case bound_action::up: return binding_up;
    case bound_action::down: return binding_down;
    case bound_action::left: return binding_left;
    case bound_action::right: return binding_right;
    case bound_action::scroll_up: return binding_scroll_up;
    case bound_action::scroll_down: return binding_scroll_down;
    case bound_action::scroll_left: return binding_scroll_left;
    case bound_action::scroll_right: return binding_scroll_right;
    case bound_action::self: return b.key;
    case bound_action::key: return b.target;
    case bound_action::up_left: return binding_up_left;
    case bound_action::up_right: return binding_up_right;
    case bound_action::down_left: return binding_down_left;
    case bound_action::down_right: return binding_down_right;
    case bound_action::drag: return binding_drag;
    case bound_action::double_click: return binding_double_click;
    case bound_action::slow: return binding_slow;
    }
    return b.key;
}

// Every record, the daemon's notes of keys down included, starts afresh for
// every input, as at process start; then the toggle and the bindings are
// set, in the command line's place.
const session_setup& start_records(const session_setup& setup)
{
    reset_records();
    emulator_settings.toggle_key = setup.toggle;
    emulator_settings.hold_key = setup.hold;
    for (size_t i = 0; i < setup.count; ++i) {
        const setup_binding& b = setup.bindings[i];
        if (b.made)
            emulator_bindings.mouse_key[b.key] = binding_value(b);
    }
    return setup;
}

class session {
public:
    session(const device_pair& device, const session_setup& setup)
        : device_(device), model_(start_records(setup)), declared_(read_declared_device())
    {
        emulator_state.uinput_fd = device_.daemon_end;
        step_records(device_.fuzzer_end, step_label{"start"});
    }

    void run(const step& s)
    {
        ++index_;
        switch (s.kind) {
        case step_kind::key: key(s.code, s.value); break;
        case step_kind::toggle:
            key(model_.toggle, 1);
            key(model_.toggle, 0);
            break;
        case step_kind::ticks:
            for (uint32_t i = 0; i < s.count; ++i)
                tick();
            break;
        case step_kind::long_hold: long_hold(s.count); break;
        case step_kind::drop: drop(s); break;
        }
        check_all_up();
    }

    size_t pool_size() const { return pool_.size(); }

private:
    void key(uint16_t code, int32_t value)
    {
        const step_label label{.index = index_, .code = code, .value = value};
        const int32_t quit_before = emulator_state.quit_requested;
        const std::vector<report_kind> kind = model_.reports_of(code, value);
        const model_action became = action_before(code);
        // A press (or the first repeat of a key whose press was lost) is
        // noted as it is handled; every later record goes as it.
        const bool noted = model_.pressed_as.contains(code) || value == 1 || value == 2;
        forward_key(to_event(::key(code, value)));
        const std::vector<record> got = step_records(device_.fuzzer_end, label);
        check_invariants(label, quit_before);
        check_key_report_shape(label, kind, got);
        check_declared(label, code, got, declared_);
        check_matches_model(label, got, model_.key(code, value), model_);
        device_keys_.apply(code, value, noted, became, got);
        if (code <= KEY_MAX && !in_pool_.test(code)) {
            in_pool_.set(code);
            pool_.push_back(code);
        }
    }

    // The kernel lost records; the daemon has read the report that ends the
    // drop and the keyboard's state, or found that it has none.
    void drop(const step& s)
    {
        key_set state{};
        key_set spared{};
        code_set state_codes;
        code_set spared_codes;
        for (size_t i = 0; i < pool_.size(); ++i) {
            const bool bit_state = (s.state[i / 8] >> (i % 8) & 1u) != 0;
            const bool bit_spared = (s.spared[i / 8] >> (i % 8) & 1u) != 0;
            if (s.state_known && bit_state) {
                key_set_add(state, pool_[i]);
                state_codes.set(pool_[i]);
            }
            if (s.spares && bit_spared) {
                key_set_add(spared, pool_[i]);
                spared_codes.set(pool_[i]);
            }
        }
        const key_set* keyboard = s.state_known ? &state : nullptr;
        const key_set* spare = s.spares ? &spared : nullptr;
        const code_set* keyboard_codes = s.state_known ? &state_codes : nullptr;
        const code_set* spare_codes = s.spares ? &spared_codes : nullptr;

        const step_label label{.index = index_, .resync = true};
        const int32_t quit_before = emulator_state.quit_requested;
        emulator_state.uinput_fd = device_.resync_sink;
        release_keys_up(keyboard, spare);
        const std::vector<record> got = sink_records(device_.resync_sink, label);

        // Report by report against the model's releases, each as the key
        // record it stands for.
        size_t at = 0;
        for (const uint16_t code : model_.resync_releases(keyboard_codes, spare_codes)) {
            const step_label release{
                .index = index_, .resync = true, .released = true, .code = code, .value = 0};
            const std::vector<report_kind> kind = model_.reports_of(code, 0);
            const model_action became = action_before(code);
            const bool noted = model_.pressed_as.contains(code);
            const std::vector<record> want = model_.key(code, 0);
            // A release that sends nothing (a wheel direction's, a custom
            // toggle's) takes no report of the stream.
            std::vector<record> sent;
            while (!want.empty() && at < got.size() && (sent.empty() || sent.back() != syn()))
                sent.push_back(got[at++]);
            if (sent != want)
                violation(release, "sent %s, the model says %s", describe(sent).c_str(),
                          describe(want).c_str());
            check_key_report_shape(release, kind, sent);
            check_declared(release, code, sent, declared_);
            device_keys_.apply(code, 0, noted, became, sent);
        }
        model_.resync(keyboard_codes, spare_codes);
        if (at != got.size())
            violation(
                label, "sent %s after the releases the model has",
                describe(std::vector<record>(got.begin() + static_cast<ptrdiff_t>(at), got.end()))
                    .c_str());
        check_invariants(label, quit_before);
        check_matches_model(label, {}, {}, model_);

        // Whatever the resync released is noted up, so the same state again
        // finds nothing to release. With the same spared set too: a spared
        // code stays noted down until the loop compares the state once more
        // without one, at the batch's end, which is a drop of its own here.
        release_keys_up(keyboard, spare);
        const std::vector<record> again = sink_records(device_.resync_sink, label);
        if (!again.empty())
            violation(label, "a second resync with the same state sent %s",
                      describe(again).c_str());
        emulator_state.uinput_fd = device_.daemon_end;

        device_keys_.check_nothing_left(label, keyboard_codes, spare_codes,
                                        emulator_state.held_directions, emulator_state.held_scroll,
                                        emulator_state.drag_latched != 0);
    }

    void tick()
    {
        const step_label label{.index = index_, .tick = true};
        const int32_t quit_before = emulator_state.quit_requested;
        const int32_t held_before = emulator_state.held_directions;
        const int32_t scroll_before = emulator_state.held_scroll;
        repeat_tick();
        const std::vector<record> got = step_records(device_.fuzzer_end, label);
        check_invariants(label, quit_before);
        check_tick_report_shape(label, held_before, scroll_before, got);
        check_declared(label, 0, got, declared_);
        check_matches_model(label, got, model_.tick(), model_);
    }

    // With every key of the keyboard up, the daemon has let go of all it
    // pressed: no key or button is down on the device (but the left button
    // of a drag latched in mouse mode), no motion or wheel direction is
    // held, so a tick writes nothing, and the pointer is at rest. Records
    // of a key whose press was never seen follow the mode in force, and may
    // leave the step of an axis they moved (the model says which) or a key
    // that only a value other than 0, 1 and 2 pressed.
    void check_all_up()
    {
        if (model_.keyboard_down.any())
            return;
        const step_label label{.index = index_, .all_up = true};
        const code_set none;
        const state_record& s = emulator_state;
        if (s.drag_latched != 0 && s.mouse_mode != 1)
            violation(label, "every key up, mouse mode off, and a drag latched");
        device_keys_.check_nothing_left(label, &none, nullptr, s.held_directions, s.held_scroll,
                                        s.drag_latched != 0);
        if ((s.step_x != 0 && (model_.unseen_steps & 1) == 0) ||
            (s.step_y != 0 && (model_.unseen_steps & 2) == 0))
            violation(label, "the pointer is not at rest");
        repeat_tick();
        const std::vector<record> got = step_records(device_.fuzzer_end, label);
        if (!got.empty())
            violation(label, "a tick sent %s", describe(got).c_str());
        check_matches_model(label, got, model_.tick(), model_);
    }

    // What the model has a record of `code` become, before the record.
    model_action action_before(uint16_t code) const
    {
        if (code == model_.toggle || (model_.hold != 0 && code == model_.hold) || code > KEY_MAX)
            return {model_action::kind::key, code, 0};
        return model_.action_of(code);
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
    declared_device declared_;
    device_keys device_keys_;
    // The codes from 0 to KEY_MAX handed on so far, in the order of first
    // use: what a drop's sets are over.
    std::vector<uint16_t> pool_;
    code_set in_pool_;
    size_t index_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const device_pair device = open_device_pair();
    step_reader reader(data, size);
    session s(device, reader.setup());
    step next;
    while (reader.next(next, s.pool_size()))
        s.run(next);
    return 0;
}
