#include "step_checks.hpp"

#include "daemon/emulator_records.hpp"
#include "violation.hpp"

#include <linux/input.h>

namespace {

constexpr int32_t left_ctrl_bit = 2;

bool is_step(int32_t step)
{
    const int32_t speed = emulator_settings.speed;
    return step == -speed || step == 0 || step == speed;
}

bool is_arrow(uint16_t code)
{
    return code == KEY_UP || code == KEY_DOWN || code == KEY_LEFT || code == KEY_RIGHT;
}

bool is(const sent_record& r, uint16_t type, uint16_t code)
{
    return r.type == type && r.code == code;
}

bool is_syn_report(const sent_record& r)
{
    return is(r, EV_SYN, SYN_REPORT) && r.value == 0;
}

void check_motion_report(const char* step, const captured_records& got)
{
    if (!is(got.records[0], EV_REL, REL_Y) || !is(got.records[1], EV_REL, REL_X))
        violation(step, "a motion report not REL_Y, REL_X: %u/%u, %u/%u", got.records[0].type,
                  got.records[0].code, got.records[1].type, got.records[1].code);
}

void check_ends_with_syn_report(const char* step, const captured_records& got)
{
    if (got.count > 0 && !is_syn_report(got.records[got.count - 1]))
        violation(step, "the report does not end with SYN_REPORT");
}

} // namespace

void check_invariants(const char* step, int32_t quit_before)
{
    const state_record& s = emulator_state;
    if ((s.held_directions & ~(1 | 2 | 4 | 8)) != 0)
        violation(step, "held_directions has a bit other than 1, 2, 4, 8");
    if (!is_step(s.step_x) || !is_step(s.step_y))
        violation(step, "a step other than -speed, 0, +speed");
    const auto multiplier =
        static_cast<int32_t>(s.accel_counter / emulator_settings.accel_divisor + 1);
    if (s.accel_multiplier != multiplier)
        violation(step, "accel_multiplier is not accel_counter / accel_divisor + 1 (%d)",
                  multiplier);
    // Every change of the bits or steps is followed by a motion update, and
    // an update that finds nothing moving resets the count.
    if (s.held_directions == 0 && s.step_x == 0 && s.step_y == 0 && s.accel_counter != 0)
        violation(step, "at rest with a non-zero accel_counter");
    if (s.mouse_mode != 0 && s.mouse_mode != 1)
        violation(step, "mouse_mode is neither 0 nor 1");
    if (quit_before != 0 && s.quit_requested == 0)
        violation(step, "quit_requested was cleared");
}

void check_key_report_shape(const char* step, uint16_t code, const captured_records& got)
{
    const bool motion = emulator_state.mouse_mode == 1 && is_arrow(code);
    const int want = motion ? 3 : 2;
    if (got.count != want)
        violation(step, "%d records for one key record, not %d", got.count, want);
    check_ends_with_syn_report(step, got);
    if (motion)
        check_motion_report(step, got);
    else if (got.records[0].type != EV_KEY)
        violation(step, "the key's first record has type %u, not EV_KEY", got.records[0].type);
}

void check_tick_report_shape(const char* step, int32_t held_before, const captured_records& got)
{
    const int want = held_before != 0 ? 3 : 0;
    if (got.count != want)
        violation(step, "%d records for a tick with held_directions %d, not %d", got.count,
                  held_before, want);
    if (want == 3) {
        check_motion_report(step, got);
        check_ends_with_syn_report(step, got);
    }
}

void check_matches_model(const char* step, const captured_records& got, const expected_report& want,
                         const translation_model& model)
{
    if (got.count != want.count)
        violation(step, "%d records, the model says %d", got.count, want.count);
    for (int i = 0; i < want.count; ++i) {
        const sent_record& g = got.records[i];
        const sent_record& w = want.records[i];
        if (g.type != w.type || g.code != w.code || g.value != w.value)
            violation(step, "record %d is %u/%u/%d, the model says %u/%u/%d", i, g.type, g.code,
                      g.value, w.type, w.code, w.value);
    }
    const state_record& s = emulator_state;
    if (s.mouse_mode != model.mouse_mode)
        violation(step, "mouse_mode %d, the model says %d", s.mouse_mode, model.mouse_mode);
    if (s.modifiers != (model.left_ctrl_down ? left_ctrl_bit : 0))
        violation(step, "modifiers %d, the model has left Ctrl %s", s.modifiers,
                  model.left_ctrl_down ? "down" : "up");
    if (s.quit_requested != model.quit_requested)
        violation(step, "quit_requested %d, the model says %d", s.quit_requested,
                  model.quit_requested);
    if (s.held_directions != model.held_directions)
        violation(step, "held_directions %d, the model says %d", s.held_directions,
                  model.held_directions);
    if (s.step_x != model.step_x || s.step_y != model.step_y)
        violation(step, "steps %d/%d, the model says %d/%d", s.step_x, s.step_y, model.step_x,
                  model.step_y);
    if (s.accel_counter != model.accel_counter)
        violation(step, "accel_counter %u, the model says %u", s.accel_counter,
                  model.accel_counter);
}
