#include "step_checks.hpp"

#include "common/names.hpp"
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

bool is(const record& r, uint16_t type, uint16_t code)
{
    return r.type == type && r.code == code;
}

bool is_syn_report(const record& r)
{
    return r == syn();
}

void check_motion_report(const step_label& step, const std::vector<record>& got)
{
    if (!is(got[0], EV_REL, REL_Y) || !is(got[1], EV_REL, REL_X))
        violation(step, "a motion report not REL_Y, REL_X: %s", describe(got).c_str());
}

void check_ends_with_syn_report(const step_label& step, const std::vector<record>& got)
{
    if (!got.empty() && !is_syn_report(got.back()))
        violation(step, "the report does not end with SYN_REPORT");
}

} // namespace

void check_invariants(const step_label& step, int32_t quit_before)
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

void check_key_report_shape(const step_label& step, uint16_t code, bool motion,
                            const std::vector<record>& got)
{
    if (motion && !is_arrow(code))
        violation(step, "motion from a key that is not an arrow");
    const size_t want = motion ? 3 : 2;
    if (got.size() != want)
        violation(step, "%s for one key record, not %zu records", describe(got).c_str(), want);
    check_ends_with_syn_report(step, got);
    if (motion)
        check_motion_report(step, got);
    else if (got[0].type != EV_KEY)
        violation(step, "the key's first record is %s, not EV_KEY", describe(got[0]).c_str());
}

void check_tick_report_shape(const step_label& step, int32_t held_before,
                             const std::vector<record>& got)
{
    const size_t want = held_before != 0 ? 3 : 0;
    if (got.size() != want)
        violation(step, "%s for a tick with held_directions %d, not %zu records",
                  describe(got).c_str(), held_before, want);
    if (want == 3) {
        check_motion_report(step, got);
        check_ends_with_syn_report(step, got);
    }
}

void check_matches_model(const step_label& step, const std::vector<record>& got,
                         const std::vector<record>& want, const translation_model& model)
{
    if (got != want)
        violation(step, "sent %s, the model says %s", describe(got).c_str(),
                  describe(want).c_str());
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
