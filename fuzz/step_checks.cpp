/*
 * Judges one step of a fuzzed session from three sides: the daemon's global state on its own, the
 * shape of the records it wrote, and both against the model's prediction. Nothing is kept between
 * calls; the caller passes in what has to be captured before the step, such as the directions held
 * or the expected report kinds. A failed check does not come back from violation(), so later lines
 * rely on earlier ones, above all on the size checks made before indexing.
 */
#include "step_checks.hpp"

#include "common/names.hpp"
#include "daemon/emulator_records.hpp"
#include "translate/device_keys.hpp"
#include "violation.hpp"

#include <linux/input.h>

namespace {

// The value of modifiers while left Ctrl is down. The whole field is compared with it, so another
// bit beside it is a mismatch.
constexpr int32_t left_ctrl_bit = 2;

bool is_step(int32_t step)
{
    const int32_t speed = emulator_settings.speed;
    return step == -speed || step == 0 || step == speed;
}

constexpr int32_t hi_res_notch = 120;

bool is(const record& r, uint16_t type, uint16_t code)
{
    return r.type == type && r.code == code;
}

bool is_syn_report(const record& r)
{
    return r == syn();
}

// Reads two records without looking at the size, so callers make sure of the length first. Only
// the axes and their order are judged here; the amounts are left to the comparison with the model.
void check_motion_report(const step_label& step, const std::vector<record>& got)
{
    if (!is(got[0], EV_REL, REL_Y) || !is(got[1], EV_REL, REL_X))
        violation(step, "a motion report not REL_Y, REL_X: %s", describe(got).c_str());
}

void check_ends_with_syn_report(const step_label& step, const std::vector<record>& got)
{
    // Nothing written passes here, since a step may yield no report, and back() needs a non-empty
    // vector.
    if (!got.empty() && !is_syn_report(got.back()))
        violation(step, "the report does not end with SYN_REPORT");
}

// Records `at` and on are one notch: a wheel axis at +1 or -1, then its
// high-resolution axis at 120 times that.
bool is_notch(const std::vector<record>& got, size_t at)
{
    // Running past the end gives false, so the tick check can ask for a notch that was not
    // written. With 4 records, `at` may be 2 at most.
    if (at + 1 >= got.size())
        return false;
    const record& plain = got[at];
    const record& hi_res = got[at + 1];
    const bool vertical = is(plain, EV_REL, REL_WHEEL) && is(hi_res, EV_REL, REL_WHEEL_HI_RES);
    const bool horizontal = is(plain, EV_REL, REL_HWHEEL) && is(hi_res, EV_REL, REL_HWHEEL_HI_RES);
    return (vertical || horizontal) && (plain.value == 1 || plain.value == -1) &&
           hi_res.value == plain.value * hi_res_notch;
}

bool is_wheel(const record& r)
{
    return r.type == EV_REL && (r.code == REL_WHEEL || r.code == REL_WHEEL_HI_RES ||
                                r.code == REL_HWHEEL || r.code == REL_HWHEEL_HI_RES);
}

} // namespace

void check_invariants(const step_label& step, int32_t quit_before)
{
    const state_record& s = emulator_state;
    // Opposite directions may be held together, so 3 (1 and 2) passes; 16 does not.
    if ((s.held_directions & ~(1 | 2 | 4 | 8)) != 0)
        violation(step, "held_directions has a bit other than 1, 2, 4, 8");
    if (!is_step(s.step_x) || !is_step(s.step_y))
        violation(step, "a step other than -speed, 0, +speed");
    // Whole division, then the 1: with a divisor of 10, a count of 9 gives 1 and a count of 25
    // gives 3. check_matches_model() compares only accel_counter, so the multiplier is tied to it
    // here.
    const auto multiplier =
        static_cast<int32_t>(s.accel_counter / emulator_settings.accel_divisor + 1);
    if (s.accel_multiplier != multiplier)
        violation(step, "accel_multiplier is not accel_counter / accel_divisor + 1 (%d)",
                  multiplier);
    // Every change of the bits or steps is followed by a motion update, and
    // an update that finds nothing moving resets the count.
    if (s.held_directions == 0 && s.step_x == 0 && s.step_y == 0 && s.accel_counter != 0)
        violation(step, "at rest with a non-zero accel_counter");
    if ((s.held_scroll & ~(1 | 2 | 4 | 8)) != 0)
        violation(step, "held_scroll has a bit other than 1, 2, 4, 8");
    if (s.mouse_mode != 0 && s.mouse_mode != 1)
        violation(step, "mouse_mode is neither 0 nor 1");
    if (quit_before != 0 && s.quit_requested == 0)
        violation(step, "quit_requested was cleared");
    // Leaving mouse mode lets go of the drag, so nothing can outlast every
    // key with mouse mode off.
    if (s.drag_latched != 0 && s.mouse_mode != 1)
        violation(step, "a drag is latched with mouse mode off");
}

void check_key_report_shape(const step_label& step, const std::vector<report_kind>& kinds,
                            const std::vector<record>& got)
{
    // A key report is the key record and its SYN_REPORT; the other kinds hold two axis records
    // before theirs. Leaving mouse mode with KEY_OPTION while a drag is latched gives two key
    // reports, so 4 records.
    size_t want = 0;
    for (const report_kind kind : kinds)
        want += kind == report_kind::key ? 2 : 3;
    // The total has to match before the loop below, which cuts slices by the expected sizes and
    // would run past the end of a shorter vector.
    if (got.size() != want)
        violation(step, "%s for one key record, not %zu records", describe(got).c_str(), want);
    check_ends_with_syn_report(step, got);
    size_t at = 0;
    for (const report_kind kind : kinds) {
        const size_t size = kind == report_kind::key ? 2 : 3;
        const std::vector<record> one(got.begin() + static_cast<ptrdiff_t>(at),
                                      got.begin() + static_cast<ptrdiff_t>(at + size));
        at += size;
        if (!is_syn_report(one.back()))
            violation(step, "a report of %s does not end with SYN_REPORT", describe(got).c_str());
        if (kind == report_kind::motion)
            check_motion_report(step, one);
        else if (kind == report_kind::scroll && !is_notch(one, 0))
            violation(step, "a wheel report not one notch: %s", describe(one).c_str());
        else if (kind == report_kind::key && one[0].type != EV_KEY)
            violation(step, "the key's first record is %s, not EV_KEY", describe(one[0]).c_str());
    }
}

void check_tick_report_shape(const step_label& step, int32_t held_before, int32_t scroll_before,
                             const std::vector<record>& got)
{
    size_t at = 0;
    if (held_before != 0) {
        if (got.size() < 3 || !is_syn_report(got[2]))
            violation(step, "%s for a tick with held_directions %d, not a motion report",
                      describe(got).c_str(), held_before);
        check_motion_report(step, got);
        at = 3;
    }
    if (scroll_before != 0) {
        // A notch for each axis with a direction held.
        const size_t notches = ((scroll_before & (1 | 2)) != 0) + ((scroll_before & (4 | 8)) != 0);
        // Notches of one tick share a single SYN_REPORT, so each takes 2 records here and the
        // closing one is counted after the loop. With held_directions 1 and held_scroll 5 a tick
        // is 3 + 2 * 2 + 1 = 8 records.
        for (size_t i = 0; i < notches; ++i, at += 2)
            if (!is_notch(got, at))
                violation(step, "%s for a tick with held_scroll %d, not %zu notches",
                          describe(got).c_str(), scroll_before, notches);
        if (at >= got.size() || !is_syn_report(got[at]))
            violation(step, "%s: the tick's wheel report does not end with SYN_REPORT",
                      describe(got).c_str());
        ++at;
    }
    // With nothing held `at` is still 0, so the tick must have written nothing.
    if (got.size() != at)
        violation(step, "%s for a tick with held_directions %d and held_scroll %d",
                  describe(got).c_str(), held_before, scroll_before);
}

declared_device read_declared_device()
{
    // The device declares codes 0 to 255 whatever the keyboard reports, so
    // a keyboard of those alone adds nothing: an empty set stands for it.
    const key_set keyboard{};
    declared_device device{};
    device_keys(keyboard, device.keys);
    device.wheel = wheel_bound();
    return device;
}

void check_declared(const step_label& step, uint16_t code, const std::vector<record>& got,
                    const declared_device& device)
{
    // A key target that is the toggle is left undeclared on purpose: readers
    // never see the toggle.
    const auto toggle = static_cast<uint16_t>(emulator_settings.toggle_key);
    // In mouse mode a KEY_END without a binding goes out as BTN_RIGHT, which differs from `code`
    // and so has to be declared; outside it KEY_END goes out as itself and is passed over.
    for (const record& r : got) {
        if (r.type == EV_KEY && r.code != code && r.code != toggle &&
            !key_set_has(device.keys, r.code))
            violation(step, "%s is sent as %s, which the device does not declare",
                      key_name(code).c_str(), key_name(r.code).c_str());
        if (is_wheel(r) && !device.wheel)
            violation(step, "a wheel notch from a device without the wheel");
    }
}

// The caller's model_.key() or model_.tick() runs while the arguments are built, so `model`, a
// reference, already stands after the step here. After a resync the caller passes two empty lists,
// and only the state is compared.
void check_matches_model(const step_label& step, const std::vector<record>& got,
                         const std::vector<record>& want, const translation_model& model)
{
    if (got != want)
        violation(step, "sent %s, the model says %s", describe(got).c_str(),
                  describe(want).c_str());
    const state_record& s = emulator_state;
    if (s.mouse_mode != model.mouse_mode)
        violation(step, "mouse_mode %d, the model says %d", s.mouse_mode, model.mouse_mode);
    // Below 0 while the hold key is not in effect; otherwise the mode to return to.
    if (s.mode_before_hold != model.mode_before_hold)
        violation(step, "mode_before_hold %d, the model says %d", s.mode_before_hold,
                  model.mode_before_hold);
    if ((s.drag_latched != 0) != model.drag_latched)
        violation(step, "drag_latched %d, the model says %s", s.drag_latched,
                  model.drag_latched ? "latched" : "not latched");
    if (s.modifiers != (model.left_ctrl_down ? left_ctrl_bit : 0))
        violation(step, "modifiers %d, the model has left Ctrl %s", s.modifiers,
                  model.left_ctrl_down ? "down" : "up");
    if (s.quit_requested != model.quit_requested)
        violation(step, "quit_requested %d, the model says %d", s.quit_requested,
                  model.quit_requested);
    if (s.held_scroll != model.held_scroll)
        violation(step, "held_scroll %d, the model says %d", s.held_scroll, model.held_scroll);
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
