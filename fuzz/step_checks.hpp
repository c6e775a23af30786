#pragma once

// What must hold after every step of a fuzzed session. Each check aborts
// through violation() with the step's label.

#include "daemon/key_set.hpp"
#include "translation_model.hpp"
#include "violation.hpp"

#include <vector>

// The motion and mode invariants of the daemon's own state. `quit_before`
// is quit_requested before the step: once set, nothing may clear it.
void check_invariants(const step_label& step, int32_t quit_before);

// A key record yields its own report, of the shape `kind` (the model's
// report_of before the record): nothing; a key record and SYN_REPORT;
// REL_Y, REL_X and SYN_REPORT; or one wheel notch, REL_WHEEL or REL_HWHEEL
// with its high-resolution axis, and SYN_REPORT.
void check_key_report_shape(const step_label& step, report_kind kind,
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
