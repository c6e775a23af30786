#pragma once
// Every record of the daemon back at its initial values, as before main
// runs: for tests, fuzz runs and tools that start afresh in one process.
// Needs the product (link tavrex_core, or the fuzzer's copy of it).

#include "daemon/emulator_records.hpp"

inline void reset_records()
{
    emulator_settings = settings_record{};
    emulator_state = state_record{};
    emulator_bindings = bindings_record{};
    emulator_keys = keys_record{};
    emulator_presses = presses_record{};
}
