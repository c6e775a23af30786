// A daemon started with key bindings, under the same clients: a custom
// toggle that no reader sees, and four keys bound to the wheels, which give
// the device its wheel axes and change how libinput scrolls it.

#include <linux/input.h>

#include <optional>
#include <utility>

#include "client_session.hpp"
#include "common/names.hpp"
#include "udev_probe.hpp"

namespace vm {

std::vector<std::string> binding_options()
{
    // The keys by the kernel's names, as a user writes them.
    std::vector<std::string> options = {"--toggle", key_name(custom_toggle)};
    for (const auto& [code, action] :
         {std::pair{KEY_X, "scroll-up"}, std::pair{KEY_C, "scroll-down"},
          std::pair{KEY_Z, "scroll-left"}, std::pair{KEY_V, "scroll-right"}}) {
        options.push_back("--bind");
        options.push_back(key_name(code) + "=" + action);
    }
    return options;
}

namespace {

// A notch is REL_WHEEL ±1 with REL_WHEEL_HI_RES ±120 in one report (the
// horizontal pair for left and right; up and right are positive).
expects notch(std::uint16_t wheel, std::uint16_t hi_res, int sign)
{
    return kernel(EV_REL, wheel, sign) + kernel(EV_REL, hi_res, 120 * sign);
}

const std::vector<phase> binding_phases = {
    // KEY_COMPOSE is one of the device's keys: unseen only if the daemon
    // never writes it.
    {"bindings: the custom toggle switches mouse mode on, unseen",
     mode::normal,
     tap(custom_toggle),
     {},
     expects{},
     toggle::yes},
    {"bindings: KEY_X scrolls one wheel notch up", mode::mouse, tap(KEY_X), wheel("up"),
     notch(REL_WHEEL, REL_WHEEL_HI_RES, 1)},
    {"bindings: KEY_C scrolls one wheel notch down", mode::mouse, tap(KEY_C), wheel("down"),
     notch(REL_WHEEL, REL_WHEEL_HI_RES, -1)},
    {"bindings: KEY_Z scrolls one wheel notch left", mode::mouse, tap(KEY_Z), wheel("left"),
     notch(REL_HWHEEL, REL_HWHEEL_HI_RES, -1)},
    {"bindings: KEY_V scrolls one wheel notch right", mode::mouse, tap(KEY_V), wheel("right"),
     notch(REL_HWHEEL, REL_HWHEEL_HI_RES, 1)},
    {"bindings: a held scroll key goes on scrolling", mode::mouse, held(KEY_C, 700),
     wheel("down") + one_or_more(wheel("down"))},
    // With a wheel libinput no longer scrolls by the middle button: Play
    // held with an arrow is a click and the motion.
    {"bindings: Play held with an arrow is the middle button and motion again", mode::mouse,
     down(KEY_PLAYCD) + held(KEY_RIGHT, 500) + up(KEY_PLAYCD),
     button_seen(BTN_MIDDLE, true) + moving("x+") + button_seen(BTN_MIDDLE, false)},
    {"bindings: the custom toggle switches mouse mode off, unseen",
     mode::mouse,
     tap(custom_toggle),
     {},
     expects{},
     toggle::yes},
    {"bindings: normal mode again: KEY_X is itself", mode::normal, tap(KEY_X), keys_typed({KEY_X})},
};

const char* const start_case = "bindings: the daemon starts with a custom toggle and scroll keys";
const char* const wheels_case =
    "bindings: evtest lists the wheels and their high-resolution axes, udev's classes stay";
const char* const scroll_method_case =
    "bindings: libinput scrolls it by the wheel alone, button scrolling off";
const char* const quit_case =
    "bindings: the quit chord with the custom toggle: left Ctrl released, the device removed, "
    "status 0";

} // namespace

void binding_client_cases(client_context& client)
{
    if (!any_selected(client, {start_case, wheels_case, scroll_method_case, quit_case},
                      binding_phases))
        return;
    std::optional<client_session> session;
    const auto only = std::exchange(client.only, {});
    client.run(start_case, [&] {
        session.emplace(client, binding_options(), custom_toggle);
        return session->event() + ", " + session->added();
    });
    client.only = only;

    client.run(wheels_case, [&] {
        const auto capabilities = evtest_capabilities(started(session).evtest_header());
        const std::set<int> want = {
            REL_X, REL_Y, REL_HWHEEL, REL_WHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES};
        if (!capabilities.count(EV_REL) || capabilities.at(EV_REL) != want)
            throw failure("the relative axes are not REL_X, REL_Y and the four wheel axes: " +
                          quoted(session->evtest_header()));
        const auto classes = input_classes(udev_properties(session->node()));
        if (classes !=
            std::vector<std::string>{"ID_INPUT_KEY", "ID_INPUT_KEYBOARD", "ID_INPUT_MOUSE"})
            throw failure("udev set " + in_words(classes));
        return "six relative axes; udev: " + in_words(classes);
    });

    client.run(scroll_method_case, [&] {
        auto listing = libinput_listing(started(session).node());
        // The default method has a "*"; "button" without one is there to be
        // chosen, and off.
        if (listing["Scroll methods"] != "button")
            throw failure("libinput list-devices: scroll methods \"" + listing["Scroll methods"] +
                          "\"");
        return "Scroll methods: " + listing["Scroll methods"];
    });

    for (const phase& row : binding_phases)
        client.run(row.name, [&] { return started(session).run(row); });

    client.run(quit_case, [&] { return quit_checked(started(session)); });
}

} // namespace vm
