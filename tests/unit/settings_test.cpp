#include "common/gtest_records.hpp"
#include "daemon/settings.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

struct settings_case {
    const char* name;
    std::vector<const char*> args; // after the program name
    int result;
    int32_t rate_hz;
    int32_t interval_us;
};

const settings_case settings_cases[] = {
    {"no argument keeps the defaults", {}, 0, 20, 50000},
    {"20 is the default rate", {"20"}, 0, 20, 50000},
    {"1 gives one second", {"1"}, 0, 1, 1000000},
    {"100 gives the floor exactly", {"100"}, 0, 100, 10000},
    {"101 is raised to the floor", {"101"}, 0, 101, 10000},
    {"150 is raised to the floor", {"150"}, 0, 150, 10000},
    {"3 truncates 333333.3", {"3"}, 0, 3, 333333},
    {"negative means no time limit", {"-5"}, 0, -5, 0},
    {"trailing text stops the number", {"20abc"}, 0, 20, 50000},
    {"plus sign", {"+20"}, 0, 20, 50000},
    {"leading white space", {" \t\n20"}, 0, 20, 50000},
    {"further arguments are ignored", {"20", "5"}, 0, 20, 50000},
    {"largest 32-bit value", {"2147483647"}, 0, INT32_MAX, 10000},
    {"smallest 32-bit value", {"-2147483648"}, 0, INT32_MIN, 0},
    {"too large saturates", {"99999999999"}, 0, INT32_MAX, 10000},
    {"very many digits saturate", {"999999999999999999999999999999"}, 0, INT32_MAX, 10000},
    {"too small saturates", {"-99999999999"}, 0, INT32_MIN, 0},
    // A rate of 0 has no interval: refused, and the defaults stand.
    {"zero is refused", {"0"}, -1, 20, 50000},
    {"minus zero is refused", {"-0"}, -1, 20, 50000},
    {"empty text is refused", {""}, -1, 20, 50000},
    {"a letter first is refused", {"abc"}, -1, 20, 50000},
    {"a sign alone is refused", {"-"}, -1, 20, 50000},
    {"space between sign and digits is refused", {"- 5"}, -1, 20, 50000},
};

class settings_test : public ::testing::TestWithParam<settings_case> {};

TEST_P(settings_test, argument_gives_rate_and_interval)
{
    const settings_case& c = GetParam();
    emulator_settings = settings_record{};
    std::vector<char*> argv{const_cast<char*>("tavrex-mouse")};
    for (const char* arg : c.args)
        argv.push_back(const_cast<char*>(arg));
    argv.push_back(nullptr);

    EXPECT_EQ(load_settings(static_cast<int>(argv.size() - 1), argv.data()), c.result);
    EXPECT_EQ(emulator_settings.repeat_rate_hz, c.rate_hz);
    EXPECT_EQ(emulator_settings.repeat_interval_us, c.interval_us);
    // The built-in values are never touched.
    EXPECT_EQ(emulator_settings.speed, 3);
    EXPECT_EQ(emulator_settings.accel_divisor, 8u);
}

INSTANTIATE_TEST_SUITE_P(cases, settings_test, ::testing::ValuesIn(settings_cases),
                         case_name<settings_case>);

// Within the 32-bit range the conversion is atoi's.
TEST(parse_rate, agrees_with_atoi_in_range)
{
    for (const char* text :
         {"0", "7", "-7", "  42x", "+1", "-2147483648", "2147483647", "12 34", "\v9", "x1", ""})
        EXPECT_EQ(parse_rate(text), atoi(text)) << '"' << text << '"';
}

} // namespace
