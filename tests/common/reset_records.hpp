#pragma once
// Both of the daemon's records back at their initial values, as before main
// runs. Needs the product (link tavrex_core).

#include "daemon/emulator_records.hpp"

inline void reset_records()
{
    emulator_settings = settings_record{};
    emulator_state = state_record{};
}
