/*
 * Defines the single shared instances; static storage zeroes members without initialisers.
 */
#include "daemon/emulator_records.hpp"

settings_record emulator_settings;
state_record emulator_state;
bindings_record emulator_bindings;
keys_record emulator_keys;
presses_record emulator_presses;
