// The keyboard's lights on the real kernel. A source keyboard with the three
// lock lights: the daemon's device declares them, and each way that readers
// set them (an evdev write to the daemon's node, as libinput and the X
// server do it; the console's keyboard handler; the LED class device that
// input-leds makes) reaches the keyboard through the grab, read where the
// kernel hands the keyboard its LED records, with no key after it. And the
// LED that shows mouse mode, which the device does not declare (a mode LED
// that the keyboard lacks is among the bad inputs).

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cases/suite.hpp"
#include "harness/capabilities.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

constexpr const char* lit_node = "/dev/input/tavrex-lit-kbd";

// Long enough for a light on its way to arrive on a loaded, emulated machine;
// a case that must see nothing waits this long.
constexpr auto settle = milliseconds(300);

// A keyboard with the lock lights and Compose (harness/keyboard_kinds.hpp).
struct lit_beside : keyboard_beside {
    explicit lit_beside(const source_keyboard& beside)
        : keyboard_beside(beside, lit_keyboard, lit_node)
    {
    }
};

std::vector<std::string> on_lit(std::vector<std::string> args)
{
    args.insert(args.begin(), {"--keyboard", lit_node});
    return args;
}

// LED_CAPSL and SYN_REPORT, in one write to a handle of the daemon's node.
void write_led(int fd, int code, int value)
{
    const input_event events[] = {to_event({EV_LED, static_cast<std::uint16_t>(code), value}),
                                  to_event(syn())};
    if (write(fd, events, sizeof events) != static_cast<ssize_t>(sizeof events))
        throw failure("writing " + led_name(code) + " to the daemon's node failed");
}

std::string led_names(const std::vector<int>& codes)
{
    std::string out;
    for (const int code : codes)
        out += (out.empty() ? "" : " ") + led_name(code);
    return out.empty() ? "none" : out;
}

// What the daemon's start-up and the console's handler set on the new
// device may still be on its way: read it, and drop what readers saw.
void settle_start(daemon_fixture& daemon, source_keyboard& keyboard)
{
    keyboard.lights_by(after(settle));
    daemon.reader().take_ready();
}

std::string declares_the_keyboards_leds(suite_context& suite)
{
    lit_beside lit(suite.keyboard);
    const int source_fd = open_event_device(lit.keyboard().event(), O_RDONLY | O_NONBLOCK);
    const code_set source_leds = read_bits(source_fd, EV_LED, LED_MAX);
    close(source_fd);
    daemon_fixture daemon(lit.keyboard(), suite.daemon, on_lit({}), readiness::answering, nullptr,
                          lit_node);
    const int fd = daemon.reader().fd();
    expect_codes("event types", read_bits(fd, 0, EV_MAX), {EV_SYN, EV_KEY, EV_REL, EV_LED});
    expect_codes("LEDs", read_bits(fd, EV_LED, LED_MAX), source_leds);
    code_set keys = code_range(1, 255);
    keys.insert({BTN_LEFT, BTN_RIGHT, BTN_MIDDLE});
    expect_codes("key codes", read_bits(fd, EV_KEY, KEY_MAX), keys);
    settle_start(daemon, lit.keyboard());
    daemon.quit();
    return "LEDs " + led_names({source_leds.begin(), source_leds.end()}) +
           " on both; keys and axes as without them";
}

struct write_case {
    const char* name;
    bool mouse_mode;
    int led;
};

const write_case write_table[] = {
    {"lights: an evdev write to the daemon's node reaches the keyboard, normal mode", false,
     LED_CAPSL},
    {"lights: an evdev write to the daemon's node reaches the keyboard, mouse mode", true,
     LED_NUML},
};

// Ten changes, on and off, each written as libinput writes one, and each
// awaited on the keyboard: the time from the write to the kernel's stamp on
// the keyboard's record.
std::string evdev_write_reaches(suite_context& suite, const write_case& row)
{
    lit_beside lit(suite.keyboard);
    daemon_fixture daemon(lit.keyboard(), suite.daemon, on_lit({}), readiness::answering, nullptr,
                          lit_node);
    if (row.mouse_mode)
        daemon.enter_mouse_mode();
    settle_start(daemon, lit.keyboard());

    const int writer = open_event_device(daemon.event(), O_WRONLY);
    std::vector<std::int64_t> delays;
    std::string first;
    for (int i = 0; i < 10; ++i) {
        const int value = i % 2 == 0 ? 1 : 0;
        const std::int64_t written_us = now_us();
        write_led(writer, row.led, value);
        const auto got = lit.keyboard().lights_until(row.led, value, after(reply_limit));
        if (got.size() != 1) {
            close(writer);
            throw failure("the keyboard got " + describe_lights(got, written_us));
        }
        delays.push_back(got.back().time_us - written_us);
        if (i == 0)
            first = describe_lights(got, written_us);
    }
    close(writer);
    std::sort(delays.begin(), delays.end());
    daemon.reader().take_ready();
    daemon.quit();
    return "first " + first + " after the write; 10 changes, median " +
           std::to_string(delays[delays.size() / 2]) + " us, longest " +
           std::to_string(delays.back()) + " us";
}

// More changes in one write than uinput's ring holds (16 slots with no test
// for a full ring: of 17 only the newest is left): the kernel queues them
// all before the daemon runs, and the one LED still ends as the last change
// set it.
std::string burst_ends_right(suite_context& suite)
{
    lit_beside lit(suite.keyboard);
    daemon_fixture daemon(lit.keyboard(), suite.daemon, on_lit({}), readiness::answering, nullptr,
                          lit_node);
    settle_start(daemon, lit.keyboard());
    std::vector<input_event> events;
    for (int i = 0; i < 17; ++i) {
        events.push_back(to_event({EV_LED, LED_CAPSL, i % 2 == 0 ? 1 : 0}));
        events.push_back(to_event(syn()));
    }
    const int writer = open_event_device(daemon.event(), O_WRONLY);
    const std::int64_t written_us = now_us();
    const auto bytes = static_cast<ssize_t>(events.size() * sizeof(input_event));
    const bool whole = write(writer, events.data(), static_cast<size_t>(bytes)) == bytes;
    close(writer);
    if (!whole)
        throw failure("the write of 17 changes failed");
    const auto got = lit.keyboard().lights_by(after(settle));
    const std::vector<int> lit_now = lit.keyboard().lit_leds();
    daemon.reader().take_ready();
    daemon.quit();
    if (lit_now != std::vector<int>{LED_CAPSL})
        throw failure("lit after the burst: " + led_names(lit_now) + "; the keyboard got " +
                      describe_lights(got, written_us));
    return "17 changes of LED_CAPSL in one write; the keyboard got " +
           describe_lights(got, written_us) + ", and LED_CAPSL is lit";
}

// The input device ("input7") behind an evdev node ("event5").
std::string input_of(const std::string& event)
{
    return std::filesystem::read_symlink("/sys/class/input/" + event + "/device")
        .filename()
        .string();
}

// The console's Caps Lock, as the kbd-capslock trigger shows it on the LED
// class device of a keyboard that it reads.
bool console_caps_lock_on(const source_keyboard& keyboard)
{
    const std::string brightness =
        "/sys/class/leds/" + input_of(keyboard.event()) + "::capslock/brightness";
    std::ifstream in(brightness);
    int value = 0;
    if (!(in >> value))
        throw failure("cannot read " + brightness + " (input_leds not loaded?)");
    return value != 0;
}

// However the case ends, the console's Caps Lock is off for the cases after
// it, whose devices would otherwise start with the light on: a Caps Lock
// typed on the suite's keyboard, which the console reads straight.
struct console_caps_lock_restored {
    source_keyboard& plain;
    const source_keyboard& lit;
    ~console_caps_lock_restored()
    {
        try {
            if (console_caps_lock_on(lit)) {
                plain.tap(KEY_CAPSLOCK);
                wait_until(after(reply_limit), [&] { return !console_caps_lock_on(lit); });
            }
        } catch (const failure&) {
        }
    }
};

// Caps Lock typed through the daemon on the active console: the console's
// keyboard handler flips its lock and sets the light of every keyboard it
// reads (through the kbd-capslock trigger of input-leds), the daemon's
// device among them.
std::string console_caps_lock(suite_context& suite)
{
    lit_beside lit(suite.keyboard);
    const console_caps_lock_restored restored{suite.keyboard, lit.keyboard()};
    if (console_caps_lock_on(lit.keyboard()))
        throw failure("the console's Caps Lock is on before the case");
    daemon_fixture daemon(lit.keyboard(), suite.daemon, on_lit({}), readiness::answering, nullptr,
                          lit_node);
    settle_start(daemon, lit.keyboard());
    const std::int64_t typed_us = now_us();
    lit.keyboard().tap(KEY_CAPSLOCK);
    const auto on = lit.keyboard().lights_until(LED_CAPSL, 1, after(reply_limit));
    const std::int64_t again_us = now_us();
    // The console's lock goes off again, for the cases after this one.
    lit.keyboard().tap(KEY_CAPSLOCK);
    const auto off = lit.keyboard().lights_until(LED_CAPSL, 0, after(reply_limit));
    daemon.reader().take_ready();
    daemon.quit();
    return "Caps Lock typed, then " + describe_lights(on, typed_us) + "; typed again, then " +
           describe_lights(off, again_us);
}

// /sys/class/leds/inputN::scrolllock, which input-leds makes for each LED
// of the daemon's device.
std::string class_device_reaches(suite_context& suite)
{
    lit_beside lit(suite.keyboard);
    daemon_fixture daemon(lit.keyboard(), suite.daemon, on_lit({}), readiness::answering, nullptr,
                          lit_node);
    settle_start(daemon, lit.keyboard());
    const std::string brightness =
        "/sys/class/leds/" + input_of(daemon.event()) + "::scrolllock/brightness";
    if (!std::filesystem::exists(brightness))
        throw failure("no " + brightness + " (input_leds not loaded?)");
    std::string shown;
    for (const int value : {1, 0}) {
        const std::int64_t written_us = now_us();
        std::ofstream(brightness) << value << "\n";
        shown +=
            (shown.empty() ? "" : "; ") + std::to_string(value) + " written, then " +
            describe_lights(lit.keyboard().lights_until(LED_SCROLLL, value, after(reply_limit)),
                            written_us);
    }
    daemon.reader().take_ready();
    daemon.quit();
    return brightness + ": " + shown;
}

// The mode LED is Compose: the console's handler sets the lock lights of
// every keyboard with LEDs when one comes (kbd_start), the daemon's device
// among them, and so would put out a lock light itself before the grab.
// Compose is lit before the daemon starts, so that the daemon's "off" at
// the start shows.
std::string mode_led_shows_mouse_mode(suite_context& suite)
{
    lit_beside lit(suite.keyboard);
    source_keyboard& keyboard = lit.keyboard();
    const int before = open_event_device(keyboard.event(), O_WRONLY);
    write_led(before, LED_COMPOSE, 1);
    close(before);
    keyboard.lights_until(LED_COMPOSE, 1, after(reply_limit));

    const std::int64_t started_us = now_us();
    daemon_fixture daemon(keyboard, suite.daemon, on_lit({"--mode-led", "Compose"}),
                          readiness::answering, nullptr, lit_node);
    const auto at_start = keyboard.lights_until(LED_COMPOSE, 0, after(reply_limit));
    expect_codes("LEDs declared", read_bits(daemon.reader().fd(), EV_LED, LED_MAX),
                 {LED_NUML, LED_CAPSL, LED_SCROLLL});
    settle_start(daemon, keyboard);

    std::string shown = "at the start " + describe_lights(at_start, started_us);
    const auto toggled = [&](int value, const char* when) {
        const std::int64_t since = now_us();
        daemon.toggle_mouse_mode();
        shown +=
            std::string("; ") + when + " " +
            describe_lights(keyboard.lights_until(LED_COMPOSE, value, after(reply_limit)), since);
    };
    toggled(1, "mouse mode on");
    toggled(0, "off");

    // Not declared: a reader's write of it is dropped by the kernel.
    const int writer = open_event_device(daemon.event(), O_WRONLY);
    write_led(writer, LED_COMPOSE, 1);
    close(writer);
    const auto stray = keyboard.lights_by(after(settle));
    if (!stray.empty())
        throw failure("a reader's Compose reached the keyboard: " +
                      describe_lights(stray, now_us()));

    toggled(1, "on again");
    const std::int64_t quit_us = now_us();
    daemon.quit();
    const auto after_quit = keyboard.lights_until(LED_COMPOSE, 0, after(reply_limit));
    const std::vector<int> lit_now = keyboard.lit_leds();
    if (std::find(lit_now.begin(), lit_now.end(), LED_COMPOSE) != lit_now.end())
        throw failure("Compose still lit after the quit");
    return shown + "; quit, then " + describe_lights(after_quit, quit_us);
}

} // namespace

void light_cases(suite_context& suite)
{
    suite.run("lights: the device declares the keyboard's LEDs",
              [&] { return declares_the_keyboards_leds(suite); });
    for (const auto& row : write_table)
        suite.run(row.name, [&] { return evdev_write_reaches(suite, row); });
    suite.run("lights: 17 changes in one write leave the keyboard's LED as the last one set",
              [&] { return burst_ends_right(suite); });
    suite.run("lights: the console's Caps Lock lights the keyboard's",
              [&] { return console_caps_lock(suite); });
    suite.run("lights: the LED class device of the daemon's device reaches the keyboard",
              [&] { return class_device_reaches(suite); });
    suite.run("lights: --mode-led Compose shows mouse mode, ends off and is not declared",
              [&] { return mode_led_shows_mouse_mode(suite); });
}

} // namespace vm
