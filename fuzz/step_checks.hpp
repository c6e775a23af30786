#pragma once

// What must hold after every step of a fuzzed session. Each check aborts
// through violation() with the step's label.

#include "translation_model.hpp"
#include "violation.hpp"

#include <vector>

// The motion and mode invariants of the daemon's own state. `quit_before`
// is quit_requested before the step: once set, nothing may clear it.
void check_invariants(const step_label& step, int32_t quit_before);

// A key record yields its own report: a key record and SYN_REPORT, or, for
// an arrow whose record is `motion` (the model's sends() before the record),
// REL_Y, REL_X and SYN_REPORT.
void check_key_report_shape(const step_label& step, uint16_t code, bool motion,
                            const std::vector<record>& got);

// A tick yields nothing, when no arrow was held, or one whole motion report.
void check_tick_report_shape(const step_label& step, int32_t held_before,
                             const std::vector<record>& got);

// The records and the state agree with the model, field by field.
void check_matches_model(const step_label& step, const std::vector<record>& got,
                         const std::vector<record>& want, const translation_model& model);
