#include "daemon/emulator_records.hpp"
#include "daemon/settings.hpp"
#include "support/printers.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

// Found by argument-dependent lookup, so beside start_action.
void PrintTo(start_action action, std::ostream* os)
{
    constexpr const char* names[] = {"run", "usage", "help", "version"};
    *os << names[static_cast<int>(action)];
}

namespace {

constexpr start_action run = start_action::run;
constexpr start_action usage = start_action::usage;
constexpr start_action help = start_action::help;
constexpr start_action version = start_action::version;
constexpr const char* event0 = "/dev/input/event0";

struct settings_case {
    const char* name;
    std::vector<const char*> args; // after the program name
    start_action action;
    const char* keyboard; // checked on run only
    int32_t rate_hz;
    int32_t interval_us;
};

// On anything but `run` the defaults (20, 50000) must stand.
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
    {"keyboard option without a path", {"--keyboard"}, usage, event0, 20, 50000},
    {"keyboard option without a path after the rate",
     {"50", "--keyboard"},
     usage,
     event0,
     20,
     50000},
    {"keyboard option with an empty path", {"--keyboard", ""}, usage, event0, 20, 50000},
    {"keyboard option with an empty path after =", {"--keyboard="}, usage, event0, 20, 50000},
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
     50000},
    {"unknown option", {"--rate=50"}, usage, event0, 20, 50000},
    {"unknown option after the rate", {"50", "--frobnicate"}, usage, event0, 20, 50000},
    {"two dashes alone", {"--"}, usage, event0, 20, 50000},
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
    {"an unknown option before help decides", {"--frobnicate", "--help"}, usage, event0, 20, 50000},
    {"options are not abbreviated", {"--he"}, usage, event0, 20, 50000},
};

class settings_test : public ::testing::TestWithParam<settings_case> {};

TEST_P(settings_test, arguments_give_action_keyboard_rate_and_interval)
{
    const settings_case& c = GetParam();
    emulator_settings = settings_record{};
    std::vector<std::string> storage(c.args.begin(), c.args.end());
    std::vector<char*> argv{const_cast<char*>("tavrex-mouse")};
    for (std::string& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const command_line got = load_settings(static_cast<int>(argv.size() - 1), argv.data());
    EXPECT_EQ(got.action, c.action);
    if (c.action == run) {
        ASSERT_NE(got.keyboard_path, nullptr);
        EXPECT_STREQ(got.keyboard_path, c.keyboard);
    }
    EXPECT_EQ(emulator_settings.repeat_rate_hz, c.rate_hz);
    EXPECT_EQ(emulator_settings.repeat_interval_us, c.interval_us);
    // The built-in values are never touched.
    EXPECT_EQ(emulator_settings.speed, 3);
    EXPECT_EQ(emulator_settings.accel_divisor, 8u);
}

INSTANTIATE_TEST_SUITE_P(cases, settings_test, ::testing::ValuesIn(settings_cases),
                         case_name<settings_case>);

// The path is used where it lies: nothing is copied (the daemon has no heap).
TEST(load_settings, keyboard_path_points_into_argv)
{
    char program[] = "tavrex-mouse";
    char apart_option[] = "--keyboard";
    char apart_path[] = "/dev/input/event7";
    char joined[] = "--keyboard=/dev/input/event8";
    char* apart[] = {program, apart_option, apart_path, nullptr};
    char* together[] = {program, joined, nullptr};
    EXPECT_EQ(load_settings(3, apart).keyboard_path, apart_path);
    EXPECT_EQ(load_settings(2, together).keyboard_path, joined + strlen("--keyboard="));
}

// Within the 32-bit range the conversion is atoi's.
TEST(parse_rate, agrees_with_atoi_in_range)
{
    for (const char* text :
         {"0", "7", "-7", "  42x", "+1", "-2147483648", "2147483647", "12 34", "\v9", "x1", ""})
        EXPECT_EQ(parse_rate(text), atoi(text)) << '"' << text << '"';
}

} // namespace
