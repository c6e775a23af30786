/*
 * Gathers the codes the virtual device must offer in passes that only add, reading the settings
 * and bindings as they stand at the call, so both must be set beforehand.
 */
#include "translate/device_keys.hpp"

#include "daemon/emulator_records.hpp"
#include "translate/binding.hpp"

namespace {

constexpr unsigned last_plain_key = 255;

bool in_button_range(unsigned code)
{
    return (code >= BTN_MISC && code < KEY_OK) ||
           (code >= BTN_TRIGGER_HAPPY && code <= BTN_TRIGGER_HAPPY40);
}

} // namespace

void device_keys(const key_set& keyboard, key_set& declared)
{
    declared = key_set{};
    for (unsigned code = 0; code <= last_plain_key; ++code)
        key_set_add(declared, code);
    key_set_add(declared, BTN_LEFT);
    key_set_add(declared, BTN_RIGHT);
    key_set_add(declared, BTN_MIDDLE);

    const auto toggle = static_cast<unsigned>(emulator_settings.toggle_key);
    const auto hold = static_cast<unsigned>(emulator_settings.hold_key);
    // A toggle or hold key up to 255, such as Caps Lock (58), is already in from the loop above.
    for (unsigned code = last_plain_key + 1; code <= KEY_MAX; ++code) {
        if (key_set_has(keyboard, code) && code != toggle && code != hold && !in_button_range(code))
            key_set_add(declared, code);
    }
    for (uint16_t code = 0; code <= KEY_MAX; ++code) {
        const uint16_t bound = mouse_binding(code);
        // Values above KEY_MAX are actions, not codes; a bound button such as BTN_SIDE gets in
        // here despite the range test above.
        if (bound <= KEY_MAX && bound != code && bound != toggle)
            key_set_add(declared, bound);
    }
}

bool wheel_bound()
{
    for (uint16_t code = 0; code <= KEY_MAX; ++code) {
        if (is_scroll(mouse_binding(code)))
            return true;
    }
    return false;
}
