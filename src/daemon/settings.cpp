/*
 * Turns the command line into the daemon's settings and writes the texts for help and usage
 * errors. load_settings walks the arguments once, and read_option matches each option against a
 * table and fetches its value. Key and action words become codes, and bindings collect in a local
 * table. Checks that involve two options wait until the walk is over. Only a line that passes them
 * all reaches emulator_settings and emulator_bindings; a refused one comes back as a command_line
 * carrying the fault and the word to blame, which write_usage_error prints.
 */
#include "daemon/settings.hpp"

#include "daemon/emulator_records.hpp"
#include "names/key_names.hpp"
#include "names/led_names.hpp"
#include "translate/binding.hpp"

#include <cstring>
#include <linux/input.h>
#include <unistd.h>

// One line, as the man page's DIAGNOSTICS quotes it and its test finds it.
// clang-format off
const char usage_line[] = "usage: tavrex-mouse [--keyboard PATH] [--toggle KEY] [--hold KEY] [--bind KEY=ACTION]... [--mode-led LED] [repeat-rate-hz]\n";
// clang-format on

namespace {

// What --help prints after the usage line: each word of the command line
// that load_settings reads, as it reads it.
constexpr char help_text[] =
    "Passes every key of the keyboard on through a virtual keyboard and mouse.\n"
    "Option switches mouse mode: the arrows move the pointer, Stop, End and Play\n"
    "are the left, right and middle buttons. Left Ctrl + Option quits.\n"
    "\n"
    "  --keyboard PATH  the keyboard's event node, default /dev/input/event0.\n"
    "                   Find it with evtest, in /proc/bus/input/devices (the\n"
    "                   eventN in the Handlers of the keyboard's entry), or as\n"
    "                   a link in /dev/input/by-id/ or /dev/input/by-path/\n"
    "                   whose name ends in -event-kbd.\n"
    "  --toggle KEY     the key that switches mouse mode instead of Option;\n"
    "                   left Ctrl with it quits.\n"
    "  --hold KEY       mouse mode while KEY is held down, beside the toggle.\n"
    "  --bind KEY=ACTION\n"
    "                   what KEY does in mouse mode, for as many keys as you\n"
    "                   like (the last --bind of a key wins). ACTION is one of\n"
    "                   left-button, right-button, middle-button;\n"
    "                   up, down, left, right (move the pointer as an arrow),\n"
    "                   up-left, up-right, down-left, down-right (two at once);\n"
    "                   scroll-up, scroll-down, scroll-left, scroll-right;\n"
    "                   drag (holds the left button down until the next drag);\n"
    "                   double-click; slow (1 unit a step while held);\n"
    "                   key:NAME (sent as that key); self (stays itself).\n"
    "                   KEY and NAME are kernel key names in any case, with\n"
    "                   or without KEY_ or BTN_ (KEY_RIGHTALT, rightalt,\n"
    "                   btn_side), or codes from 1 to 767.\n"
    "  --mode-led LED   the keyboard's LED that is lit while mouse mode is on:\n"
    "                   capslock, numlock, scrolllock, or a kernel LED name in\n"
    "                   any case, with or without LED_ (LED_SCROLLL, compose).\n"
    "  repeat-rate-hz   pointer steps per second of a held arrow: default 20,\n"
    "                   at most 100; a negative rate leaves it to the keyboard's\n"
    "                   own repeat.\n"
    "  --help, --version\n"
    "\n"
    "See tavrex-mouse(8).\n";
static_assert(KEY_MAX == 767, "the help names the largest code");

// The shortest step of the pointer repeat: 10000 us is 100 steps a second, the ceiling that the
// help text gives for repeat-rate-hz.
constexpr int32_t min_interval_us = 10000;

// The faults of a command line, each followed by the word it names.
constexpr char unknown_option_fault[] = "unknown option: ";
constexpr char missing_value_fault[] = "missing value: ";
constexpr char unknown_key_fault[] = "unknown key: ";
constexpr char unknown_action_fault[] = "unknown action: ";
constexpr char bind_form_fault[] = "--bind needs KEY=ACTION: ";
constexpr char toggle_bound_fault[] = "the toggle key cannot be bound: ";
constexpr char toggle_ctrl_fault[] = "the toggle cannot be left Ctrl: ";
constexpr char hold_bound_fault[] = "the hold key cannot be bound: ";
constexpr char hold_ctrl_fault[] = "the hold key cannot be left Ctrl: ";
constexpr char hold_toggle_fault[] = "the hold key cannot be the toggle: ";
constexpr char unknown_led_fault[] = "unknown LED: ";

// `unknown` and `no_value` have no row in known_options; read_option returns them to report a word
// it could not accept.
enum class option_name { keyboard, toggle, hold, bind, help, version, unknown, no_value, mode_led };

struct known_option {
    const char* name;
    option_name which;
    bool takes_value;
};

constexpr known_option known_options[] = {
    {"--keyboard", option_name::keyboard, true}, {"--toggle", option_name::toggle, true},
    {"--bind", option_name::bind, true},         {"--help", option_name::help, false},
    {"--version", option_name::version, false},  {"--hold", option_name::hold, true},
    {"--mode-led", option_name::mode_led, true},
};

struct option_word {
    option_name which;
    const char* text; // the value, never empty; for unknown the argument, for no_value the name
};

// `binding` is either a plain key code, as in the button rows, or one of the binding_ constants.
// `left-button` and `key:272` thus store the same value, BTN_LEFT.
struct named_action {
    const char* name;
    uint16_t binding;
};

constexpr named_action named_actions[] = {
    {"left-button", BTN_LEFT},
    {"right-button", BTN_RIGHT},
    {"middle-button", BTN_MIDDLE},
    {"up", binding_up},
    {"down", binding_down},
    {"left", binding_left},
    {"right", binding_right},
    {"scroll-up", binding_scroll_up},
    {"scroll-down", binding_scroll_down},
    {"scroll-left", binding_scroll_left},
    {"scroll-right", binding_scroll_right},
    {"up-left", binding_up_left},
    {"up-right", binding_up_right},
    {"down-left", binding_down_left},
    {"down-right", binding_down_right},
    {"drag", binding_drag},
    {"double-click", binding_double_click},
    {"slow", binding_slow},
};
constexpr char key_action[] = "key:";
constexpr size_t key_action_length = sizeof key_action - 1;
constexpr char self_action[] = "self";

// The word is counted, not terminated, because it may be the front part of an argument, such as
// the KEY of KEY=ACTION. It points into argv or at a literal, so nothing here is freed.
struct fault {
    const char* text; // nullptr: none
    const char* word;
    size_t length;
};

bool is_c_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One dash is not enough, so a negative rate such as `-5` is read as the rate. An empty argument
// fails the first test and its second character is not read. A bare `--` counts as an option and
// ends up as unknown.
bool is_option(const char* arg)
{
    return arg[0] == '-' && arg[1] == '-';
}

// What to do instead of running; the path does not matter then.
command_line stop_with(start_action action, fault why = {})
{
    // Without a fault all three fault fields are null or zero, and write_usage_error then prints
    // the usage line alone.
    return {action, default_keyboard_path, why.text, why.word, why.length};
}

fault whole_word(const char* text, const char* word)
{
    return {text, word, strlen(word)};
}

// Reads the option at argv[i] and its value as getopt_long takes a required
// argument: after `=`, or the whole next argument, whatever it looks like
// (i then moves onto it). Unlike getopt_long, no option is abbreviated.
option_word read_option(int argc, char** argv, int& i)
{
    const char* arg = argv[i];
    // Without a `=` this is the length of the whole argument. Only the first `=` cuts, so
    // `--bind=a=up` has a name of 6 characters and the value `a=up`.
    const size_t name_length = strcspn(arg, "=");
    for (const known_option& known : known_options) {
        // Comparing the lengths first is what rules out abbreviations: `--key` has 5 characters,
        // `--keyboard` 10, so the prefix is not even compared.
        if (strlen(known.name) != name_length || strncmp(arg, known.name, name_length) != 0)
            continue;
        // An option without a value refuses one: `--help=x` is reported as an unknown option, with
        // the whole argument as its word.
        if (!known.takes_value)
            return {arg[name_length] == '\0' ? known.which : option_name::unknown, arg};
        const char* value = nullptr;
        if (arg[name_length] == '=')
            value = arg + name_length + 1;
        else if (i + 1 < argc)
            value = argv[++i];
        // An empty value counts as a missing one, whether it came as `--toggle=` or as an empty
        // next argument. Callers can therefore rely on a value of at least one character.
        if (value == nullptr || *value == '\0')
            return {option_name::no_value, known.name};
        return {known.which, value};
    }
    return {option_name::unknown, arg};
}

// The code of the `length` characters of a KEY or NAME, 0 when they name no
// key: a word of digits only is a code, anything else a name.
int32_t key_code(const char* word, size_t length)
{
    size_t digits = 0;
    while (digits < length && word[digits] >= '0' && word[digits] <= '9')
        ++digits;
    // Digits win over names: `1` is code 1 (KEY_ESC), while the key marked 1 has to be written
    // `KEY_1` or as its code, 2. A mixed word such as `1x` is looked up as a name.
    if (length == 0 || digits < length)
        return key_code_by_name(word, length);
    int32_t code = 0;
    for (size_t i = 0; i < length; ++i) {
        code = code * 10 + (word[i] - '0');
        // Testing after each digit keeps the number small however long the word is: at most 767 *
        // 10 + 9 = 7679 before it is refused. `768` gives 0, and so does `0` itself, since 0
        // stands for no key.
        if (code > KEY_MAX)
            return 0;
    }
    return code;
}

// Reads a --bind value, KEY=ACTION, into bindings.
fault read_binding(const char* value, uint16_t (&bindings)[KEY_MAX + 1])
{
    const size_t key_length = strcspn(value, "=");
    const char* action = value + key_length + 1;
    // The order of the tests matters. Where there is no `=`, `action` points past the terminator,
    // and the first test stops the expression before it is dereferenced.
    if (value[key_length] != '=' || key_length == 0 || *action == '\0')
        return whole_word(bind_form_fault, value);
    const int32_t key = key_code(value, key_length);
    if (key == 0)
        return {unknown_key_fault, value, key_length};

    // binding_default doubles as the mark for "no action matched yet". The zeroed table in
    // load_settings and the 0 that key_code returns are compared with it too, so this code depends
    // on the constant being 0.
    uint16_t binding = binding_default;
    for (const named_action& named : named_actions)
        if (strcmp(action, named.name) == 0)
            binding = named.binding;
    // `self` stores the key's own code, not the default, so the key counts as bound: `--bind
    // KEY=self` on the toggle or hold key is refused like any other binding.
    if (strcmp(action, self_action) == 0)
        binding = static_cast<uint16_t>(key);
    // `key:` with nothing after it skips this branch and is reported as an unknown action, not as
    // an unknown key.
    if (strncmp(action, key_action, key_action_length) == 0 && action[key_action_length] != '\0') {
        const char* name = action + key_action_length;
        binding = static_cast<uint16_t>(key_code(name, strlen(name)));
        if (binding == binding_default)
            return whole_word(unknown_key_fault, name);
    }
    if (binding == binding_default)
        return whole_word(unknown_action_fault, action);
    bindings[key] = binding;
    return {};
}

// `text` with the KEY of the first --bind of `code`, once the whole line
// has been read and found right.
fault bound_key(int argc, char** argv, int32_t code, const char* text)
{
    // Walks the arguments as load_settings did, with read_option moving `i` over separate values,
    // so that a value is not mistaken for an option.
    for (int i = 1; i < argc; ++i) {
        if (!is_option(argv[i]))
            continue;
        const option_word option = read_option(argc, argv, i);
        const size_t key_length = strcspn(option.text, "=");
        // Codes are compared, not spellings, so a toggle given by name is found in a --bind that
        // gives the same key by number.
        if (option.which == option_name::bind && key_code(option.text, key_length) == code)
            return {text, option.text, key_length};
    }
    return {text, "", 0};
}

// `rate` must not be 0, which would divide by zero below; load_settings turns 0 away first.
void set_rate(int32_t rate)
{
    emulator_settings.repeat_rate_hz = rate;
    if (rate < 0) {
        // An interval of 0 is kept for negative rates. A positive rate cannot produce it, because
        // the lower bound below lifts even a quotient of 0.
        emulator_settings.repeat_interval_us = 0;
        return;
    }
    // A rate of 20 gives 50000 us. A rate of 1000 gives 1000 us, which is raised to 10000, though
    // repeat_rate_hz still holds 1000.
    const int32_t interval = 1000000 / rate;
    emulator_settings.repeat_interval_us = interval < min_interval_us ? min_interval_us : interval;
}

void print(int fd, const char* text, size_t length)
{
    [[maybe_unused]] const ssize_t written = write(fd, text, length);
}

} // namespace

// Skips leading white space, takes one optional sign and stops at the first character that is not
// a digit: `20x` gives 20. Text without digits, such as `abc` or `- 5`, gives 0, which
// load_settings refuses. Values out of range are clamped to the ends of int32_t.
int32_t parse_rate(const char* text)
{
    while (is_c_space(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';

    // Accumulate the magnitude in 64 bits and stop growing it once it is
    // past the 32-bit range, so any number of digits is safe.
    constexpr int64_t limit = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // The last growth starts from at most 2^31, so the result stays near 2^31 * 10, far inside
        // 64 bits. Further digits are still consumed but change nothing.
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (*text - '0');
    }
    if (negative)
        return magnitude >= limit ? INT32_MIN : static_cast<int32_t>(-magnitude);
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

command_line load_settings(int argc, char** argv)
{
    const char* keyboard_path = default_keyboard_path;
    const char* rate_text = nullptr;
    int32_t toggle = KEY_OPTION;
    // 0 means no hold key, as no key has that code. For the LED below the mark has to be -1,
    // because 0 is a real LED code (LED_NUML).
    int32_t hold = 0;
    const char* hold_text = nullptr;
    int32_t mode_led = -1;
    // Written to the records only once the whole line is right.
    uint16_t bindings[KEY_MAX + 1] = {};

    for (int i = 1; i < argc; ++i) {
        if (!is_option(argv[i])) {
            // The first word that is not an option is the rate; later ones are passed over without
            // a fault.
            if (rate_text == nullptr)
                rate_text = argv[i];
            continue;
        }
        const option_word option = read_option(argc, argv, i);
        switch (option.which) {
        // Help and version end the walk at once, so faults further along the line go unreported,
        // while a fault before them is reported instead.
        case option_name::help: return stop_with(start_action::help);
        case option_name::version: return stop_with(start_action::version);
        case option_name::unknown:
            return stop_with(start_action::usage, whole_word(unknown_option_fault, option.text));
        case option_name::no_value:
            return stop_with(start_action::usage, whole_word(missing_value_fault, option.text));
        case option_name::keyboard: keyboard_path = option.text; break;
        // A repeated --toggle replaces the earlier one. Whether the key is bound is tested after
        // the loop, since a --bind may come later on the line.
        case option_name::toggle:
            toggle = key_code(option.text, strlen(option.text));
            if (toggle == 0)
                return stop_with(start_action::usage, whole_word(unknown_key_fault, option.text));
            // Left Ctrl is the quit chord's other key; as the toggle it
            // could never switch the mode.
            if (toggle == KEY_LEFTCTRL)
                return stop_with(start_action::usage, whole_word(toggle_ctrl_fault, option.text));
            break;
        case option_name::hold:
            hold = key_code(option.text, strlen(option.text));
            hold_text = option.text;
            if (hold == 0)
                return stop_with(start_action::usage, whole_word(unknown_key_fault, option.text));
            // Left Ctrl held is the first half of the quit chord.
            if (hold == KEY_LEFTCTRL)
                return stop_with(start_action::usage, whole_word(hold_ctrl_fault, option.text));
            break;
        case option_name::bind: {
            const fault bad = read_binding(option.text, bindings);
            if (bad.text != nullptr)
                return stop_with(start_action::usage, bad);
            break;
        }
        case option_name::mode_led:
            mode_led = led_code_by_name(option.text, strlen(option.text));
            if (mode_led < 0)
                return stop_with(start_action::usage, whole_word(unknown_led_fault, option.text));
            break;
        }
    }

    // The toggle switches modes in every mode, so mouse mode cannot give it
    // another meaning.
    if (bindings[toggle] != binding_default)
        return stop_with(start_action::usage, bound_key(argc, argv, toggle, toggle_bound_fault));
    // The hold key means mouse mode in every mode, like the toggle.
    if (hold == toggle)
        return stop_with(start_action::usage, whole_word(hold_toggle_fault, hold_text));
    // The test for 0 comes first because without a hold key there is no binding to look at.
    if (hold != 0 && bindings[hold] != binding_default)
        return stop_with(start_action::usage, bound_key(argc, argv, hold, hold_bound_fault));

    // Without a rate on the line, the rate and interval already in emulator_settings stay. This is
    // the last check that can refuse the line, so the records are written from here on without a
    // half-applied result.
    if (rate_text != nullptr) {
        const int32_t rate = parse_rate(rate_text);
        // A rate of 0 stops without a fault text, so only the usage line is printed.
        if (rate == 0)
            return stop_with(start_action::usage);
        set_rate(rate);
    }
    emulator_settings.toggle_key = toggle;
    emulator_settings.hold_key = hold;
    emulator_settings.mode_led = mode_led;
    // Copies the whole table, defaults included, so bindings from before this call do not survive.
    // mouse_key has to be at least as large as `bindings`.
    memcpy(emulator_bindings.mouse_key, bindings, sizeof bindings);
    return {start_action::run, keyboard_path, nullptr, nullptr, 0};
}

void write_help(int fd)
{
    print(fd, usage_line, strlen(usage_line));
    print(fd, help_text, strlen(help_text));
}

// The reverse of the table lookup in read_binding. Returns nullptr for a binding without a row,
// such as an ordinary key set by `key:NAME` or `self`.
const char* action_name(uint16_t binding)
{
    for (const auto& action : named_actions)
        if (action.binding == binding)
            return action.name;
    return nullptr;
}

void write_usage_error(int fd, const command_line& command)
{
    print(fd, usage_line, strlen(usage_line));
    if (command.fault == nullptr)
        return;
    print(fd, command.fault, strlen(command.fault));
    // The length is passed on because the word may run on in argv: for `--bind foo=up` with an
    // unknown key only `foo` is printed.
    print(fd, command.fault_word, command.fault_word_length);
    print(fd, "\n", 1);
}
