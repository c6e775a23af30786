#pragma once

// What must hold after every step of a fuzzed session. Each check aborts
// through violation() with the step's label.

#include "base/key_set.hpp"
#include "translation_model.hpp"
#include "violation.hpp"

#include <vector>

// The motion and mode invariants of the daemon's own state. `quit_before`
// is quit_requested before the step: once set, nothing may clear it.
void check_invariants(const step_label& step, int32_t quit_before);

// A key record yields reports of its own, of the shapes `kinds` (the
// model's reports_of before the record), each closed by its SYN_REPORT: a
// key record; REL_Y and REL_X; or one wheel notch, REL_WHEEL or REL_HWHEEL
// with its high-resolution axis. None where `kinds` is empty.
void check_key_report_shape(const step_label& step, const std::vector<report_kind>& kinds,
                            const std::vector<record>& got);

// A tick yields one whole motion report when a motion direction was held
// (`held_before`), then one wheel report when a wheel direction was
// (`scroll_before`), and nothing else.
void check_tick_report_shape(const step_label& step, int32_t held_before, int32_t scroll_before,
                             const std::vector<record>& got);

// What the device declares, as the product creates it for a keyboard of
// codes 0 to 255 and the session's toggle and bindings (read once they are
// set).
struct declared_device {
    key_set keys;
    bool wheel;
};
declared_device read_declared_device();

// Readers see what the translation made of a key: every key record whose
// code is not the keyboard's `code` is one the device declares, and a
// wheel notch comes only from a device that declares the wheel. For a
// tick, `code` is unused.
void check_declared(const step_label& step, uint16_t code, const std::vector<record>& got,
                    const declared_device& device);

// The records and the state agree with the model, field by field.
void check_matches_model(const step_label& step, const std::vector<record>& got,
                         const std::vector<record>& want, const translation_model& model);
