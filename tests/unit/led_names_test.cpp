// The generated table of LED names: how a code prints, and that every
// printed name reads back as its code. What the command line takes as an
// LED is in the settings table.

#include "names/led_names.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <linux/input.h>

namespace {

TEST(led_names, print_with_the_prefix_in_upper_case)
{
    char name[led_name_size];
    ASSERT_TRUE(led_name_of(LED_SCROLLL, name));
    EXPECT_STREQ(name, "LED_SCROLLL");
    ASSERT_TRUE(led_name_of(LED_NUML, name));
    EXPECT_STREQ(name, "LED_NUML");
    ASSERT_TRUE(led_name_of(LED_CHARGING, name));
    EXPECT_STREQ(name, "LED_CHARGING");
}

TEST(led_names, leave_out_codes_the_header_does_not_name)
{
    char name[led_name_size];
    for (const int32_t code : {-1, LED_CHARGING + 1, LED_MAX, LED_CNT})
        EXPECT_FALSE(led_name_of(code, name)) << code;
}

TEST(led_names, every_printed_name_reads_back_as_its_code)
{
    char name[led_name_size];
    int named = 0;
    for (int32_t code = 0; code <= LED_MAX; ++code) {
        if (!led_name_of(code, name))
            continue;
        ++named;
        EXPECT_EQ(led_code_by_name(name, strlen(name)), code) << name;
        EXPECT_EQ(led_code_by_name(name + 4, strlen(name) - 4), code) << name;
    }
    EXPECT_GT(named, LED_SCROLLL);
}

// Only `length` characters count.
TEST(led_code_by_name, reads_only_the_length_given)
{
    EXPECT_EQ(led_code_by_name("capslock=", 8), LED_CAPSL);
    EXPECT_EQ(led_code_by_name("capsl", 4), -1);
}

} // namespace
