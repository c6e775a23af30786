/*
 * Checks how load_settings turns a command line into the action to start with, the keyboard path,
 * and the values in emulator_settings and emulator_bindings. Rows in one table give the arguments
 * and the expected outcome, and small builder functions fill in the usual values for the common
 * shapes. For a row the fixture's test first puts marker values into the two global records, so it
 * can tell a record that was rewritten from one left alone, then calls load_settings and compares.
 * For a refused line it also compares the text that write_usage_error puts on standard error. Both
 * records are global to the test program, so they are set back to their initial values after each
 * row. Three smaller tests cover action names, the ownership of the path, and the number
 * conversion.
 */
#include "daemon/emulator_records.hpp"
#include "daemon/settings.hpp"
#include "support/printers.hpp"
#include "support/stderr_capture.hpp"
#include "translate/binding.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Found by argument-dependent lookup, so beside start_action.
void PrintTo(start_action action, std::ostream* os)
{
    // The enumerator's value is the index, so the words must stand in the order of start_action's
    // values. An action added there needs its word at the same place here, or the lookup reads the
    // wrong entry or runs past the end.
    constexpr const char* names[] = {"run", "usage", "help", "version"};
    *os << names[static_cast<int>(action)];
}

namespace {

using ::PrintTo;

// These constants let a row name its action in one word, and the test body compares against the
// same ones.
constexpr start_action run = start_action::run;
constexpr start_action usage = start_action::usage;
constexpr start_action help = start_action::help;
constexpr start_action version = start_action::version;
// The path a run row expects when its line has no --keyboard. In rows that end in usage, help or
// version it only fills the field, since the test compares the path on run alone.
constexpr const char* event0 = "/dev/input/event0";

// One key of mouse mode's table and what it was bound to.
struct bound_key {
    // A key code from 0 to KEY_MAX, the index into mouse_key.
    int key;
    // What the table holds for the key: a key or button code up to KEY_MAX, or one of the binding_
    // constants above that. The action self shows as the key's own code, so x=self is expected as
    // {KEY_X, KEY_X}, which is not the same as binding_default.
    uint16_t binding;
    // Compares both members. The vector comparison in the test needs it, and a key with the right
    // code but the wrong action must count as a difference.
    bool operator==(const bound_key&) const = default;
};

// "KEY_SPACE=BTN_LEFT", "KEY_W=up"
void PrintTo(const bound_key& b, std::ostream* os)
{
    // The words are indexed by distance from binding_up, so they must follow the order of the
    // binding_ constants up to binding_slow without a gap. There are 15 words: binding_up takes
    // index 0, and binding_slow has to be binding_up + 14 to reach the last one. A constant
    // inserted between them needs its word at the same position.
    constexpr const char* actions[] = {"up",        "down",         "left",        "right",
                                       "scroll-up", "scroll-down",  "scroll-left", "scroll-right",
                                       "up-left",   "up-right",     "down-left",   "down-right",
                                       "drag",      "double-click", "slow"};
    *os << key_name(b.key) << "=";
    // The order of the branches follows the value ranges: codes up to KEY_MAX print as key names,
    // the run from binding_up to binding_slow as action words, and what is left as a hexadecimal
    // number. The last branch switches the stream back to decimal, because the base stays set on
    // the stream and would change the numbers printed after it in the same failure message.
    if (b.binding <= KEY_MAX)
        *os << key_name(b.binding);
    else if (b.binding >= binding_up && b.binding <= binding_slow)
        *os << actions[b.binding - binding_up];
    else
        *os << "0x" << std::hex << b.binding << std::dec;
}

// One command line and what must come of it. Rows are written as plain brace lists, so the order
// of the fields is part of every row: a new field belongs at the end with a default value,
// otherwise existing rows would put their values into the wrong fields or no longer compile.
struct settings_case {
    // Tells the row apart from the others in a failure, so it should say which rule the line
    // shows.
    const char* name;
    // The test copies these into writable strings before the call, because load_settings takes an
    // array of char pointers and the rows hold string literals.
    std::vector<const char*> args; // after the program name
    // Decides which of the other fields are compared: path, toggle, bindings, hold key and LED on
    // run, the fault on usage. The rate and the interval are compared whatever the action.
    start_action action;
    const char* keyboard; // checked on run only
    // The rate as it was read, after saturation to 32 bits but before the floor on the interval
    // has any effect. The line "101" expects 101 here although its interval is the one of 100.
    int32_t rate_hz;
    // The time between repeats in microseconds: 1000000 divided by the rate, cut to a whole number
    // and never below 10000, or 0 for a negative rate. So 50 gives 20000, 3 gives 333333, and 150
    // would give 6666 but is raised to 10000.
    int32_t interval_us;
    // On usage: the line after the usage line, "" for none.
    const char* fault = "";
    // On run: the toggle and every key bound (the rest built in).
    int32_t toggle = KEY_OPTION;
    // The order is free, since the test sorts a copy by key. A key bound twice on the line appears
    // once, with its last action, because the table has one entry for a key.
    std::vector<bound_key> bound = {};
    // 0 can mean none because code 0 is KEY_RESERVED, which is not a key one can press.
    int32_t hold = 0; // on run: the hold key, 0 for none
    // On run: the LED that shows mouse mode, -1 for none.
    int32_t mode_led = -1;
};

// Rows of the common shapes: a refused line and its fault, a line that sets
// the toggle (and binds keys), one that binds keys.
settings_case refused(const char* name, std::vector<const char*> args, const char* fault)
{
    // The path is not compared on usage and only fills its place. 20 and 50000 are the initial
    // values of the settings record: a refused line must leave them as they were, even if a good
    // option came before the fault.
    return {name, std::move(args), start_action::usage, event0, 20, 50000, fault};
}

// The base of the other run builders: bound, held and mode_led all start from its row and set what
// differs. It expects the default keyboard, rate and interval, so a line that also gives
// --keyboard or a rate has to be written out in full.
settings_case toggled(const char* name, std::vector<const char*> args, int32_t toggle,
                      std::vector<bound_key> bound = {})
{
    // Fields not named here keep their defaults: no fault, no hold key and no mode LED. A toggle
    // row therefore also checks that the option left those two alone.
    settings_case row{name, std::move(args), start_action::run, event0, 20, 50000};
    row.toggle = toggle;
    row.bound = std::move(bound);
    return row;
}

// Expects the default toggle. A row that moves the toggle and binds keys as well uses toggled with
// its fourth argument.
settings_case bound(const char* name, std::vector<const char*> args, std::vector<bound_key> keys)
{
    return toggled(name, std::move(args), KEY_OPTION, std::move(keys));
}

// The toggle and the bindings come last with defaults, so that a row can also show how the hold
// key gets on with the other options, as when the toggle moves to compose and option becomes free
// to be the hold key.
settings_case held(const char* name, std::vector<const char*> args, int32_t hold,
                   int32_t toggle = KEY_OPTION, std::vector<bound_key> keys = {})
{
    settings_case row = toggled(name, std::move(args), toggle, std::move(keys));
    row.hold = hold;
    return row;
}

// The expected LED is a code, so several spellings share one value: LED_CapsL and capslock both
// expect LED_CAPSL. Inside this function the name bound means the parameter, not the builder
// above.
settings_case mode_led(const char* name, std::vector<const char*> args, int32_t led,
                       int32_t toggle = KEY_OPTION, std::vector<bound_key> bound = {})
{
    settings_case row = toggled(name, std::move(args), toggle, std::move(bound));
    row.mode_led = led;
    return row;
}

// What the records hold before each case, so that a case that must change
// nothing shows it: no row's line gives these.
constexpr int32_t toggle_before = KEY_F24;
// On run this must be gone even when the line has no --hold: such a row expects 0, so
// load_settings has to write the default and not merely skip the field.
constexpr int32_t hold_before = KEY_F23;
// Written into every entry of mouse_key before the call. It differs from binding_default, so after
// a run any entry that load_settings did not set again would turn up in bound_keys as an extra
// binding.
constexpr uint16_t binding_before = binding_scroll_right;
constexpr int32_t mode_led_before = LED_CHARGING;

// On anything but `run` the defaults (20, 50000), toggle_before,
// hold_before, binding_before and mode_led_before must stand.
const settings_case settings_cases[] = {
    {"no argument keeps the defaults", {}, run, event0, 20, 50000},
    {"20 is the default rate", {"20"}, run, event0, 20, 50000},
    {"1 gives one second", {"1"}, run, event0, 1, 1000000},
    {"100 gives the floor exactly", {"100"}, run, event0, 100, 10000},
    {"101 is raised to the floor", {"101"}, run, event0, 101, 10000},
    {"150 is raised to the floor", {"150"}, run, event0, 150, 10000},
    {"3 truncates 333333.3", {"3"}, run, event0, 3, 333333},
    {"negative means no time limit", {"-5"}, run, event0, -5, 0},
    {"trailing text stops the number", {"20abc"}, run, event0, 20, 50000},
    {"plus sign", {"+20"}, run, event0, 20, 50000},
    {"leading white space", {" \t\n20"}, run, event0, 20, 50000},
    {"further arguments are ignored", {"20", "5"}, run, event0, 20, 50000},
    {"a refused further argument is ignored", {"20", "0"}, run, event0, 20, 50000},
    {"largest 32-bit value", {"2147483647"}, run, event0, INT32_MAX, 10000},
    {"one past the largest saturates", {"2147483648"}, run, event0, INT32_MAX, 10000},
    {"smallest 32-bit value", {"-2147483648"}, run, event0, INT32_MIN, 0},
    {"too large saturates", {"99999999999"}, run, event0, INT32_MAX, 10000},
    {"very many digits saturate",
     {"999999999999999999999999999999"},
     run,
     event0,
     INT32_MAX,
     10000},
    {"too small saturates", {"-99999999999"}, run, event0, INT32_MIN, 0},
    // A rate of 0 has no interval: refused.
    {"zero is refused", {"0"}, usage, event0, 20, 50000},
    {"minus zero is refused", {"-0"}, usage, event0, 20, 50000},
    {"empty text is refused", {""}, usage, event0, 20, 50000},
    {"a letter first is refused", {"abc"}, usage, event0, 20, 50000},
    {"a sign alone is refused", {"-"}, usage, event0, 20, 50000},
    {"space between sign and digits is refused", {"- 5"}, usage, event0, 20, 50000},
    {"a short option is a refused rate", {"-k"}, usage, event0, 20, 50000},

    // The keyboard option.
    {"keyboard option, path apart",
     {"--keyboard", "/dev/input/event3"},
     run,
     "/dev/input/event3",
     20,
     50000},
    {"keyboard option, path after =",
     {"--keyboard=/dev/input/by-id/kbd"},
     run,
     "/dev/input/by-id/kbd",
     20,
     50000},
    {"keyboard option before the rate",
     {"--keyboard", "/dev/kbd", "50"},
     run,
     "/dev/kbd",
     50,
     20000},
    {"keyboard option after the rate", {"50", "--keyboard=/dev/kbd"}, run, "/dev/kbd", 50, 20000},
    {"keyboard option after an ignored argument",
     {"50", "7", "--keyboard", "/dev/kbd"},
     run,
     "/dev/kbd",
     50,
     20000},
    {"negative rate before the option", {"-5", "--keyboard", "/dev/kbd"}, run, "/dev/kbd", -5, 0},
    {"negative rate after the option", {"--keyboard", "/dev/kbd", "-5"}, run, "/dev/kbd", -5, 0},
    {"the path is not taken for the rate", {"--keyboard", "7"}, run, "7", 20, 50000},
    {"a path that begins with dashes", {"--keyboard", "--odd"}, run, "--odd", 20, 50000},
    {"the last keyboard option wins",
     {"--keyboard=/dev/a", "--keyboard", "/dev/b"},
     run,
     "/dev/b",
     20,
     50000},
    {"a path after = may hold =", {"--keyboard=/dev/a=b"}, run, "/dev/a=b", 20, 50000},
    {"keyboard option without a path",
     {"--keyboard"},
     usage,
     event0,
     20,
     50000,
     "missing value: --keyboard"},
    {"keyboard option without a path after the rate",
     {"50", "--keyboard"},
     usage,
     event0,
     20,
     50000,
     "missing value: --keyboard"},
    {"keyboard option with an empty path",
     {"--keyboard", ""},
     usage,
     event0,
     20,
     50000,
     "missing value: --keyboard"},
    {"keyboard option with an empty path after =",
     {"--keyboard="},
     usage,
     event0,
     20,
     50000,
     "missing value: --keyboard"},
    {"keyboard option with a refused rate",
     {"--keyboard", "/dev/kbd", "0"},
     usage,
     event0,
     20,
     50000},
    {"a longer name is not the keyboard option",
     {"--keyboards=/dev/kbd"},
     usage,
     event0,
     20,
     50000,
     "unknown option: --keyboards=/dev/kbd"},
    {"unknown option", {"--rate=50"}, usage, event0, 20, 50000, "unknown option: --rate=50"},
    {"unknown option after the rate",
     {"50", "--frobnicate"},
     usage,
     event0,
     20,
     50000,
     "unknown option: --frobnicate"},
    {"two dashes alone", {"--"}, usage, event0, 20, 50000, "unknown option: --"},
    {"help", {"--help"}, help, event0, 20, 50000},
    {"help beside a rate and a keyboard",
     {"50", "--keyboard", "/dev/kbd", "--help"},
     help,
     event0,
     20,
     50000},
    {"help wins over a refused rate", {"0", "--help"}, help, event0, 20, 50000},
    {"version", {"--version"}, version, event0, 20, 50000},
    {"the first of help and version decides", {"--version", "--help"}, version, event0, 20, 50000},
    {"an unknown option before help decides",
     {"--frobnicate", "--help"},
     usage,
     event0,
     20,
     50000,
     "unknown option: --frobnicate"},
    {"options are not abbreviated", {"--he"}, usage, event0, 20, 50000, "unknown option: --he"},

    // A name that only begins with an option's is no option, even where
    // the next argument would do for its value.
    refused("a longer keyboard option before a path", {"--keyboards", "/dev/kbd"},
            "unknown option: --keyboards"),
    refused("a longer keyboard option with = before a rate", {"--keyboardfoo=/dev/kbd", "50"},
            "unknown option: --keyboardfoo=/dev/kbd"),
    refused("a longer help", {"--helpme"}, "unknown option: --helpme"),
    refused("a longer version", {"--versions"}, "unknown option: --versions"),
    refused("help takes no value", {"--help=all"}, "unknown option: --help=all"),
    refused("a longer toggle", {"--toggles", "a"}, "unknown option: --toggles"),
    refused("a longer bind", {"--binds", "a=up"}, "unknown option: --binds"),
    refused("a shorter bind", {"--bin", "a=up"}, "unknown option: --bin"),

    // The toggle: a kernel name in any spelling, or a code.
    toggled("toggle by its kernel name", {"--toggle", "KEY_RIGHTALT"}, KEY_RIGHTALT),
    toggled("toggle without the prefix", {"--toggle", "rightalt"}, KEY_RIGHTALT),
    toggled("toggle in mixed case", {"--toggle", "RightAlt"}, KEY_RIGHTALT),
    toggled("toggle with a prefix in lower case", {"--toggle", "key_compose"}, KEY_COMPOSE),
    toggled("toggle after =", {"--toggle=compose"}, KEY_COMPOSE),
    toggled("toggle by code", {"--toggle", "127"}, KEY_COMPOSE),
    toggled("a code with leading zeros", {"--toggle", "0127"}, KEY_COMPOSE),
    toggled("code 1 is the first code, not the key 1", {"--toggle", "1"}, KEY_ESC),
    toggled("KEY_1 is the key 1", {"--toggle", "KEY_1"}, KEY_1),
    toggled("the largest code, which has no name", {"--toggle", "767"}, KEY_MAX),
    toggled("a bare name is a KEY_ name first", {"--toggle", "left"}, KEY_LEFT),
    toggled("a name that begins with digits", {"--toggle", "102nd"}, KEY_102ND),
    toggled("a name that begins with a digit and holds one", {"--toggle", "3d_mode"}, KEY_3D_MODE),
    toggled("a bare name is a BTN_ name if no KEY_ one", {"--toggle", "side"}, BTN_SIDE),
    toggled("a BTN_ prefix in lower case", {"--toggle", "btn_left"}, BTN_LEFT),
    toggled("another name of the same code", {"--toggle", "BTN_A"}, BTN_SOUTH),
    toggled("the last toggle wins", {"--toggle", "compose", "--toggle=menu"}, KEY_MENU),
    {"toggle beside a keyboard and a rate",
     {"50", "--toggle", "menu", "--keyboard", "/dev/kbd"},
     run,
     "/dev/kbd",
     50,
     20000,
     "",
     KEY_MENU},

    // Keys that are none.
    refused("toggle of an unknown name", {"--toggle", "KEY_FOO"}, "unknown key: KEY_FOO"),
    refused("toggle of code 0", {"--toggle", "0"}, "unknown key: 0"),
    refused("toggle above the largest code", {"--toggle", "768"}, "unknown key: 768"),
    refused("toggle of a code of many digits", {"--toggle", "4294967298"},
            "unknown key: 4294967298"),
    refused("a signed code is a name", {"--toggle", "+5"}, "unknown key: +5"),
    refused("digits and a letter are a name, not the code", {"--toggle", "1a"}, "unknown key: 1a"),
    refused("the prefix alone", {"--toggle", "KEY_"}, "unknown key: KEY_"),
    refused("the reserved code has no name", {"--toggle", "KEY_RESERVED"},
            "unknown key: KEY_RESERVED"),
    refused("the bound of the codes is no key", {"--toggle", "KEY_MAX"}, "unknown key: KEY_MAX"),
    refused("a BTN_ name is not a KEY_ name", {"--toggle", "KEY_SIDE"}, "unknown key: KEY_SIDE"),
    refused("the value is the next argument, whatever it looks like", {"--toggle", "--help"},
            "unknown key: --help"),
    refused("toggle without a key", {"--toggle"}, "missing value: --toggle"),
    refused("toggle with an empty key after =", {"--toggle="}, "missing value: --toggle"),

    // Every action, and the key it binds in each spelling.
    bound("every action", {"--bind", "KEY_SPACE=left-button",
                           "--bind", "rightalt=right-button",
                           "--bind", "RightCtrl=middle-button",
                           "--bind", "w=up",
                           "--bind", "s=down",
                           "--bind", "a=left",
                           "--bind", "d=right",
                           "--bind", "r=scroll-up",
                           "--bind", "f=scroll-down",
                           "--bind", "q=scroll-left",
                           "--bind", "e=scroll-right",
                           "--bind", "z=key:f1",
                           "--bind", "x=self",
                           "--bind", "kp7=up-left",
                           "--bind", "kp9=up-right",
                           "--bind", "kp1=down-left",
                           "--bind", "kp3=down-right",
                           "--bind", "kp0=drag",
                           "--bind", "kpplus=double-click",
                           "--bind", "kpdot=slow"},
          {{KEY_Q, binding_scroll_left},
           {KEY_W, binding_up},
           {KEY_E, binding_scroll_right},
           {KEY_R, binding_scroll_up},
           {KEY_A, binding_left},
           {KEY_S, binding_down},
           {KEY_D, binding_right},
           {KEY_F, binding_scroll_down},
           {KEY_Z, KEY_F1},
           {KEY_X, KEY_X},
           {KEY_SPACE, BTN_LEFT},
           {KEY_RIGHTCTRL, BTN_MIDDLE},
           {KEY_RIGHTALT, BTN_RIGHT},
           {KEY_KP7, binding_up_left},
           {KEY_KP9, binding_up_right},
           {KEY_KP1, binding_down_left},
           {KEY_KP3, binding_down_right},
           {KEY_KP0, binding_drag},
           {KEY_KPPLUS, binding_double_click},
           {KEY_KPDOT, binding_slow}}),
    bound("key: takes every spelling of a name, and codes",
          {"--bind", "kp1=key:BTN_SIDE", "--bind", "kp2=key:btn_extra", "--bind", "kp3=key:PageUp",
           "--bind", "kp4=key:30", "--bind", "kp5=key:KEY_1"},
          {{KEY_KP4, KEY_A},
           {KEY_KP5, KEY_1},
           {KEY_KP1, BTN_SIDE},
           {KEY_KP2, BTN_EXTRA},
           {KEY_KP3, KEY_PAGEUP}}),
    bound("a key by code, and a button as the key",
          {"--bind", "57=left-button", "--bind", "btn_left=self"},
          {{KEY_SPACE, BTN_LEFT}, {BTN_LEFT, BTN_LEFT}}),
    bound("self takes a default away", {"--bind", "stopcd=self"}, {{KEY_STOPCD, KEY_STOPCD}}),
    bound("the last bind of a key wins",
          {"--bind", "a=up", "--bind", "b=left", "--bind", "KEY_A=down"},
          {{KEY_A, binding_down}, {KEY_B, binding_left}}),
    bound("bind after =, the value holding =", {"--bind=space=left-button"},
          {{KEY_SPACE, BTN_LEFT}}),
    {"bind beside a keyboard and a rate",
     {"--keyboard", "/dev/kbd", "50", "--bind", "space=left-button"},
     run,
     "/dev/kbd",
     50,
     20000,
     "",
     KEY_OPTION,
     {{KEY_SPACE, BTN_LEFT}}},

    // Bindings that are none.
    refused("bind of an unknown key", {"--bind", "KEY_FOO=left-button"}, "unknown key: KEY_FOO"),
    refused("bind of code 0", {"--bind", "0=left-button"}, "unknown key: 0"),
    refused("bind above the largest code", {"--bind", "768=left-button"}, "unknown key: 768"),
    refused("an unknown action", {"--bind", "a=jump"}, "unknown action: jump"),
    refused("actions are lower case", {"--bind", "a=Left-Button"}, "unknown action: Left-Button"),
    refused("key: of an unknown name", {"--bind", "a=key:nothing"}, "unknown key: nothing"),
    refused("key: of code 0", {"--bind", "a=key:0"}, "unknown key: 0"),
    refused("key: without a name", {"--bind", "a=key:"}, "unknown action: key:"),
    refused("a second = is part of the action", {"--bind", "a=up=down"}, "unknown action: up=down"),
    refused("bind without =", {"--bind", "KEY_A"}, "--bind needs KEY=ACTION: KEY_A"),
    refused("bind without a key", {"--bind", "=left-button"},
            "--bind needs KEY=ACTION: =left-button"),
    refused("bind without an action", {"--bind", "a="}, "--bind needs KEY=ACTION: a="),
    refused("bind without a value", {"--bind"}, "missing value: --bind"),
    refused("bind with an empty value after =", {"--bind="}, "missing value: --bind"),
    refused("a faulty bind after a good one", {"--bind", "a=up", "--bind", "b=jump"},
            "unknown action: jump"),
    refused("the first faulty option decides", {"--bind", "a=jump", "--toggle", "KEY_FOO"},
            "unknown action: jump"),
    refused("a faulty option before help decides", {"--toggle", "KEY_FOO", "--help"},
            "unknown key: KEY_FOO"),
    {"help before a faulty option", {"--help", "--bind", "a=jump"}, help, event0, 20, 50000},

    // The toggle is never bound, in whichever order the two options come;
    // the fault names the key as the bind spells it.
    refused("binding the default toggle", {"--bind", "option=left-button"},
            "the toggle key cannot be bound: option"),
    refused("binding the toggle after it",
            {"--toggle", "compose", "--bind", "KEY_COMPOSE=left-button"},
            "the toggle key cannot be bound: KEY_COMPOSE"),
    refused("binding the toggle before it", {"--bind", "Compose=self", "--toggle", "compose"},
            "the toggle key cannot be bound: Compose"),
    refused("binding the toggle by its code",
            {"--toggle=compose", "--bind", "a=up", "--bind=127=up"},
            "the toggle key cannot be bound: 127"),
    refused("a bound toggle is found before the rate is read", {"0", "--bind", "option=up"},
            "the toggle key cannot be bound: option"),
    refused("left Ctrl as the toggle", {"--toggle", "leftctrl"},
            "the toggle cannot be left Ctrl: leftctrl"),
    refused("left Ctrl as the toggle by its code", {"--toggle=29"},
            "the toggle cannot be left Ctrl: 29"),
    {"help before a bound toggle", {"--bind", "option=up", "--help"}, help, event0, 20, 50000},
    toggled("a toggle elsewhere frees the default one",
            {"--toggle", "compose", "--bind", "option=left-button"}, KEY_COMPOSE,
            {{KEY_OPTION, BTN_LEFT}}),
    toggled("only the last toggle counts",
            {"--bind", "compose=left-button", "--toggle", "compose", "--toggle", "menu"}, KEY_MENU,
            {{KEY_COMPOSE, BTN_LEFT}}),

    // The hold key: a key like the toggle, which no --bind may name.
    held("hold by its kernel name", {"--hold", "KEY_CAPSLOCK"}, KEY_CAPSLOCK),
    held("hold after =, in any case", {"--hold=CapsLock"}, KEY_CAPSLOCK),
    held("hold by code", {"--hold", "58"}, KEY_CAPSLOCK),
    held("the last hold wins", {"--hold", "capslock", "--hold", "rightmeta"}, KEY_RIGHTMETA),
    held("hold beside a toggle and bindings",
         {"--bind", "space=left-button", "--hold", "capslock", "--toggle", "compose"}, KEY_CAPSLOCK,
         KEY_COMPOSE, {{KEY_SPACE, BTN_LEFT}}),
    held("hold on the default toggle once the toggle moved",
         {"--toggle", "compose", "--hold", "option"}, KEY_OPTION, KEY_COMPOSE),
    held("a hold elsewhere frees a key bound before",
         {"--bind", "capslock=left-button", "--hold", "capslock", "--hold", "rightmeta"},
         KEY_RIGHTMETA, KEY_OPTION, {{KEY_CAPSLOCK, BTN_LEFT}}),
    refused("hold of an unknown name", {"--hold", "KEY_FOO"}, "unknown key: KEY_FOO"),
    refused("hold without a key", {"--hold"}, "missing value: --hold"),
    refused("hold with an empty key after =", {"--hold="}, "missing value: --hold"),
    refused("a longer hold", {"--holds", "a"}, "unknown option: --holds"),
    refused("left Ctrl as the hold key", {"--hold", "leftctrl"},
            "the hold key cannot be left Ctrl: leftctrl"),
    refused("the hold key is the default toggle", {"--hold", "KEY_OPTION"},
            "the hold key cannot be the toggle: KEY_OPTION"),
    refused("the hold key is the toggle named after it", {"--hold", "127", "--toggle", "compose"},
            "the hold key cannot be the toggle: 127"),
    refused("the hold key bound after it", {"--hold", "capslock", "--bind", "CapsLock=slow"},
            "the hold key cannot be bound: CapsLock"),
    refused("the hold key bound before it, by code", {"--bind", "58=self", "--hold", "capslock"},
            "the hold key cannot be bound: 58"),
    refused("a bound toggle is named before a bound hold key",
            {"--hold", "a", "--bind", "a=up", "--bind", "option=up"},
            "the toggle key cannot be bound: option"),
    refused("a hold key that is the toggle is named before its binding",
            {"--toggle", "a", "--hold", "KEY_A", "--bind", "b=up"},
            "the hold key cannot be the toggle: KEY_A"),
    {"help after a bad hold key decides nothing",
     {"--hold", "option", "--help"},
     help,
     event0,
     20,
     50000},

    {"a good line with a refused rate changes nothing",
     {"--toggle", "menu", "--bind", "a=up", "0"},
     usage,
     event0,
     20,
     50000},

    // The mode LED: the kernel's names in any case, with or without LED_,
    // and the lock lights by their LED class names.
    mode_led("mode LED by its kernel name", {"--mode-led", "LED_SCROLLL"}, LED_SCROLLL),
    mode_led("mode LED without the prefix", {"--mode-led", "scrolll"}, LED_SCROLLL),
    mode_led("mode LED in mixed case after =", {"--mode-led=Led_CapsL"}, LED_CAPSL),
    mode_led("mode LED code 0", {"--mode-led", "numl"}, LED_NUML),
    mode_led("mode LED by a lock's class name", {"--mode-led", "capslock"}, LED_CAPSL),
    mode_led("mode LED numlock", {"--mode-led", "NumLock"}, LED_NUML),
    mode_led("mode LED scrolllock", {"--mode-led", "scrolllock"}, LED_SCROLLL),
    mode_led("mode LED beyond the locks", {"--mode-led", "LED_CHARGING"}, LED_CHARGING),
    mode_led("the last mode LED wins", {"--mode-led", "kana", "--mode-led", "compose"},
             LED_COMPOSE),
    mode_led("mode LED beside the other options",
             {"--toggle", "compose", "--mode-led", "mail", "--bind", "a=up"}, LED_MAIL, KEY_COMPOSE,
             {{KEY_A, binding_up}}),
    refused("an unknown mode LED", {"--mode-led", "LED_NOSUCH"}, "unknown LED: LED_NOSUCH"),
    refused("a key name is no LED", {"--mode-led", "KEY_CAPSLOCK"}, "unknown LED: KEY_CAPSLOCK"),
    refused("a class name takes no LED_", {"--mode-led", "LED_capslock"},
            "unknown LED: LED_capslock"),
    refused("the bound of the LEDs is no LED", {"--mode-led", "LED_MAX"}, "unknown LED: LED_MAX"),
    refused("the count of the LEDs is no LED", {"--mode-led", "led_cnt"}, "unknown LED: led_cnt"),
    refused("the LED prefix alone", {"--mode-led", "LED_"}, "unknown LED: LED_"),
    refused("an LED code is no name", {"--mode-led", "1"}, "unknown LED: 1"),
    refused("mode LED without a name", {"--mode-led"}, "missing value: --mode-led"),
    refused("mode LED with an empty name", {"--mode-led="}, "missing value: --mode-led"),
    refused("an unknown mode LED before a good line",
            {"--mode-led", "capslocks", "--toggle", "compose"}, "unknown LED: capslocks"),
    {"a good mode LED with a refused rate changes nothing",
     {"--mode-led", "capsl", "0"},
     usage,
     event0,
     20,
     50000},
};

// The keys that mouse mode's table binds.
std::vector<bound_key> bound_keys()
{
    // Reads the global table, so it tells something about a command line only once load_settings
    // has returned.
    std::vector<bound_key> bound;
    // Goes up through the codes with KEY_MAX included, so the result is sorted by key and holds a
    // key at most once. The test relies on that order when it compares with the row. An entry
    // equal to binding_default means the built-in behaviour and is left out, while self is kept
    // because it is stored as a code.
    for (int code = 0; code <= KEY_MAX; ++code)
        if (emulator_bindings.mouse_key[code] != binding_default)
            bound.push_back({code, emulator_bindings.mouse_key[code]});
    return bound;
}

// Every record at its initial value after each case: the translator's
// tests in this program read the table.
class settings_test : public ::testing::TestWithParam<settings_case> {
protected:
    // GoogleTest runs this after a failed ASSERT in the body too, so a row that stops early does
    // not leave its markers behind for the next test.
    void TearDown() override
    {
        emulator_settings = settings_record{};
        emulator_bindings = bindings_record{};
    }
};

// Sets the markers, builds an argument array like the one main gets, calls load_settings once and
// compares by action. On run the records must hold the row's values or the defaults, with no
// marker left where the row expects something else. On usage, help and version every marker must
// still be there, which shows that a line is applied as a whole or not at all.
TEST_P(settings_test, arguments_give_action_keyboard_rate_interval_and_bindings)
{
    const settings_case& c = GetParam();
    // The fresh record comes first and the markers after it, or the reset would wipe them. The
    // rate and the interval get no marker and stay at their initial 20 and 50000, the values that
    // refused rows expect to find.
    emulator_settings = settings_record{};
    emulator_settings.toggle_key = toggle_before;
    emulator_settings.hold_key = hold_before;
    emulator_settings.mode_led = mode_led_before;
    for (uint16_t& binding : emulator_bindings.mouse_key)
        binding = binding_before;
    // Owns the text that argv points to, and must not change size once the pointers are taken,
    // since a string that moves may take its characters along. It also has to outlive got, whose
    // keyboard_path points into an argument.
    std::vector<std::string> storage(c.args.begin(), c.args.end());
    std::vector<char*> argv{const_cast<char*>("tavrex-mouse")};
    for (std::string& arg : storage)
        argv.push_back(arg.data());
    // Ends the array as the one given to main ends, with a null pointer that is not counted.
    argv.push_back(nullptr);

    // The count leaves out the closing null: for the arguments {"20", "5"} the vector has four
    // entries and the call gets 3.
    const command_line got = load_settings(static_cast<int>(argv.size() - 1), argv.data());
    EXPECT_EQ(got.action, c.action);
    if (c.action == run) {
        // Every run needs a path, the default one included. The ASSERT ends this row at once if
        // there is none.
        ASSERT_NE(got.keyboard_path, nullptr);
        EXPECT_STREQ(got.keyboard_path, c.keyboard);
        // The marker was KEY_F24, so a line without --toggle passes only if load_settings wrote
        // KEY_OPTION itself.
        EXPECT_EQ(key_name(emulator_settings.toggle_key), key_name(c.toggle));
        EXPECT_EQ(emulator_settings.hold_key, c.hold) << key_name(emulator_settings.hold_key);
        std::vector<bound_key> want = c.bound;
        // Rows list their keys in a readable order, while bound_keys returns them by code. In the
        // row for every action KEY_RIGHTALT, code 100, stands before KEY_KP7, code 71, and would
        // fail without the sort. The keys in a row are distinct, so the order after sorting is
        // settled.
        std::sort(want.begin(), want.end(),
                  [](const bound_key& a, const bound_key& b) { return a.key < b.key; });
        EXPECT_EQ(bound_keys(), want);
        // None is -1 and not 0 here, because 0 is a real LED: LED_NUML, which has a row of its
        // own.
        EXPECT_EQ(emulator_settings.mode_led, c.mode_led);
    } else {
        // Help and version take this branch as well, so options read before --help must not have
        // reached the records: the line with --hold option and then --help leaves the hold marker
        // in place.
        EXPECT_EQ(emulator_settings.toggle_key, toggle_before);
        EXPECT_EQ(emulator_settings.hold_key, hold_before);
        EXPECT_EQ(emulator_settings.mode_led, mode_led_before);
        // An ASSERT here, so that a table overwritten as a whole gives one failure and not one for
        // each key.
        for (uint16_t binding : emulator_bindings.mouse_key)
            ASSERT_EQ(binding, binding_before) << "a binding changed";
    }
    if (c.action == usage) {
        // What the daemon writes before it ends with status 2.
        stderr_capture captured;
        // The capture begins after load_settings has returned, so the text compared is what this
        // call writes. The strings behind argv are still alive at this point, in case got refers
        // to the argument at fault.
        write_usage_error(STDERR_FILENO, got);
        std::string want = usage_line;
        // The fault is a line of its own after the usage line. A refused rate such as "0" has no
        // fault in its row, so there the usage line must be all that is written.
        if (*c.fault != '\0')
            want += c.fault + std::string("\n");
        EXPECT_EQ(captured.text(), want);
    }
    // Compared for every action: on run these are the values from the line, otherwise the initial
    // ones. A line such as --toggle menu, --bind a=up and then 0 must still show 20 and 50000.
    EXPECT_EQ(emulator_settings.repeat_rate_hz, c.rate_hz);
    EXPECT_EQ(emulator_settings.repeat_interval_us, c.interval_us);
    // The built-in values are never touched.
    EXPECT_EQ(emulator_settings.speed, 3);
    // The motion tables are written for the same two numbers: steps of 3 units that first grow at
    // the 8th update.
    EXPECT_EQ(emulator_settings.accel_divisor, 8u);
}

// The last argument supplies the test names, which GoogleTest requires to be unique within the
// suite.
INSTANTIATE_TEST_SUITE_P(cases, settings_test, ::testing::ValuesIn(settings_cases),
                         case_name<settings_case>);

// The word that names a binding reads back as that binding: the demo names
// what a key is bound to with it.
TEST(action_name, each_named_binding_is_read_back_by_its_word)
{
    // Counts the bindings that have a word. Without the check at the end the test would also pass
    // if action_name returned null for everything.
    int named = 0;
    // The counter is an int because a uint16_t would go from 65535 back to 0 and the loop would
    // never end.
    for (int binding = 0; binding <= UINT16_MAX; ++binding) {
        // Null means that no single word stands for this value; such values are passed over.
        const char* word = action_name(static_cast<uint16_t>(binding));
        if (word == nullptr)
            continue;
        ++named;
        // Uses the joined form, so the argument holds two equals signs, as in --bind=a=up: the
        // first ends the option's name and the second separates the key from its action.
        std::string bind = std::string("--bind=a=") + word;
        char program[] = "tavrex-mouse";
        char* argv[] = {program, bind.data(), nullptr};
        // Stops at the first word that is refused, since the table entry compared next would then
        // say nothing about it.
        ASSERT_EQ(load_settings(2, argv).action, run) << word;
        EXPECT_EQ(emulator_bindings.mouse_key[KEY_A], binding) << word;
        // Clears the table before the next word, so that a binding left by this one cannot make
        // the next comparison pass.
        emulator_bindings = bindings_record{};
    }
    emulator_settings = settings_record{};
    EXPECT_GT(named, 0);
    // A plain key code has no word of its own: on the command line it is written as key: and a
    // name. The built-in default has none either, as it is what a key has when no --bind names it.
    EXPECT_EQ(action_name(KEY_A), nullptr);
    EXPECT_EQ(action_name(binding_default), nullptr);
}

// The path is used where it lies: nothing is copied (the daemon has no heap).
TEST(load_settings, keyboard_path_points_into_argv)
{
    // Writable arrays stand in for the strings that main receives, and their addresses are what
    // the test compares.
    char program[] = "tavrex-mouse";
    char apart_option[] = "--keyboard";
    char apart_path[] = "/dev/input/event7";
    char joined[] = "--keyboard=/dev/input/event8";
    char* apart[] = {program, apart_option, apart_path, nullptr};
    char* together[] = {program, joined, nullptr};
    // Compares addresses, not text: EXPECT_STREQ would also accept a copy. With the path as its
    // own argument the result must be the start of that argument.
    EXPECT_EQ(load_settings(3, apart).keyboard_path, apart_path);
    // With the joined form the path must begin inside the argument, just after the equals sign, 11
    // characters in.
    EXPECT_EQ(load_settings(2, together).keyboard_path, joined + strlen("--keyboard="));
}

// Within the 32-bit range the conversion is atoi's.
TEST(parse_rate, agrees_with_atoi_in_range)
{
    // Values beyond 32 bits are left out because atoi is undefined for them; the settings table
    // covers the saturation. Text that begins with no number, such as "x1", gives 0 from atoi and
    // so from parse_rate too, and 0 is the rate that load_settings refuses. Leading white space
    // includes the vertical tab, and "  42x" reads as 42.
    for (const char* text :
         {"0", "7", "-7", "  42x", "+1", "-2147483648", "2147483647", "12 34", "\v9", "x1", ""})
        EXPECT_EQ(parse_rate(text), atoi(text)) << '"' << text << '"';
}

} // namespace
