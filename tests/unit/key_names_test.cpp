// The generated table of key names: what a name is looked up as, which of
// a code's names is printed, and that every name reads back as its code.

#include "common/names.hpp"
#include "names/key_names.hpp"
#include "support/printers.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using ::PrintTo;

int32_t code_of(const char* name)
{
    return key_code_by_name(name, strlen(name));
}

struct lookup_case {
    const char* name;
    const char* text;
    int32_t code; // 0: no key
};

const lookup_case lookup_cases[] = {
    {"kernel name", "KEY_RIGHTALT", KEY_RIGHTALT},
    {"without the prefix", "rightalt", KEY_RIGHTALT},
    {"mixed case", "RightAlt", KEY_RIGHTALT},
    {"prefix in lower case", "key_rightalt", KEY_RIGHTALT},
    {"a bare name is a KEY_ name first", "left", KEY_LEFT},
    // BTN_SELECT and BTN_MODE come before their keys in the table.
    {"a bare name is a KEY_ name first, where the button's code is lower", "select", KEY_SELECT},
    {"a bare name is a KEY_ name first, BTN_MODE's too", "mode", KEY_MODE},
    {"a BTN_ prefix picks the button", "BTN_LEFT", BTN_LEFT},
    {"a bare name with no KEY_ one is a button", "side", BTN_SIDE},
    {"a KEY_ prefix never finds a button", "KEY_SIDE", 0},
    {"a BTN_ prefix never finds a key", "BTN_ESC", 0},
    {"digits are a name here", "1", KEY_1},
    {"KEY_0", "KEY_0", KEY_0},
    {"BTN_0", "btn_0", BTN_0},
    {"a name given as another name", "KEY_SCREENLOCK", KEY_COFFEE},
    {"an alias of an alias's target", "BTN_A", BTN_SOUTH},
    {"the range's name", "BTN_MOUSE", BTN_LEFT},
    {"a key whose name ends in _MAX", "KEY_BRIGHTNESS_MAX", KEY_BRIGHTNESS_MAX},
    {"the longest name", "KEY_KBDINPUTASSIST_PREVGROUP", KEY_KBDINPUTASSIST_PREVGROUP},
    {"the last button", "BTN_TRIGGER_HAPPY40", BTN_TRIGGER_HAPPY40},
    {"the first code", "esc", KEY_ESC},
    {"the reserved code", "KEY_RESERVED", 0},
    {"the bound of the codes", "KEY_MAX", 0},
    {"the count of the codes", "KEY_CNT", 0},
    {"another name kept for a heuristic", "KEY_MIN_INTERESTING", 0},
    {"the prefix alone", "KEY_", 0},
    {"nothing", "", 0},
    {"a name with a space", "KEY_ A", 0},
    {"a name that only begins with one", "KEY_SPACEBAR", 0},
    {"a name one short", "KEY_SPAC", 0},
};

class lookup : public ::testing::TestWithParam<lookup_case> {};

TEST_P(lookup, finds_the_code_of_a_name)
{
    const lookup_case& c = GetParam();
    EXPECT_EQ(key_name(code_of(c.text)), key_name(c.code)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(names, lookup, ::testing::ValuesIn(lookup_cases), case_name<lookup_case>);

// Only `length` characters count: a name may be the key of KEY=ACTION.
TEST(key_code_by_name, reads_only_the_length_given)
{
    EXPECT_EQ(key_code_by_name("space=left-button", 5), KEY_SPACE);
    EXPECT_EQ(key_code_by_name("spaces", 5), KEY_SPACE);
    EXPECT_EQ(key_code_by_name("space", 4), 0);
}

struct printed_case {
    const char* name;
    int32_t code;
    const char* printed; // nullptr: no name
};

// A code of several names prints as the one given by number, and of those
// as the last: the first is the name of a range.
const printed_case printed_cases[] = {
    {"a key", KEY_A, "KEY_A"},
    {"not the name kept for a heuristic", KEY_MUTE, "KEY_MUTE"},
    {"not the range of mouse buttons", BTN_LEFT, "BTN_LEFT"},
    {"not the range of gamepad buttons nor the alias", BTN_SOUTH, "BTN_SOUTH"},
    {"not the range of other buttons", BTN_0, "BTN_0"},
    {"not the range of extra buttons", BTN_TRIGGER_HAPPY1, "BTN_TRIGGER_HAPPY1"},
    {"not the alias", KEY_COFFEE, "KEY_COFFEE"},
    {"a key whose name ends in _MAX", KEY_BRIGHTNESS_MAX, "KEY_BRIGHTNESS_MAX"},
    {"the longest name", KEY_KBDINPUTASSIST_PREVGROUP, "KEY_KBDINPUTASSIST_PREVGROUP"},
    {"the last button", BTN_TRIGGER_HAPPY40, "BTN_TRIGGER_HAPPY40"},
    {"code 0", 0, nullptr},
    {"a code without a name", BTN_TRIGGER_HAPPY40 + 1, nullptr},
    {"the largest code", KEY_MAX, nullptr},
    {"above the codes", KEY_MAX + 1, nullptr},
    {"negative", -1, nullptr},
};

class printed : public ::testing::TestWithParam<printed_case> {};

TEST_P(printed, names_a_code_by_its_chosen_name)
{
    const printed_case& c = GetParam();
    char name[key_name_size];
    const bool named = key_name_of(c.code, name);
    EXPECT_EQ(named, c.printed != nullptr);
    if (named && c.printed != nullptr) {
        EXPECT_STREQ(name, c.printed);
    }
}

INSTANTIATE_TEST_SUITE_P(codes, printed, ::testing::ValuesIn(printed_cases),
                         case_name<printed_case>);

// Each entry builds on the one before it, so one wrong step spoils every
// later name: each printed name must read back as its own code.
TEST(key_names, every_printed_name_reads_back_as_its_code)
{
    char name[key_name_size];
    for (int32_t code = 1; code <= KEY_MAX; ++code) {
        if (key_name_of(code, name)) {
            EXPECT_EQ(code_of(name), code) << name;
        }
    }
}

// The table is the header's that this tree compiles against: a cross tree's
// older header lacks names that the host's has.
TEST(key_names, come_from_this_trees_header)
{
#ifdef KEY_REFRESH_RATE_TOGGLE
    EXPECT_EQ(code_of("KEY_REFRESH_RATE_TOGGLE"), KEY_REFRESH_RATE_TOGGLE);
#else
    EXPECT_EQ(code_of("KEY_REFRESH_RATE_TOGGLE"), 0);
#endif
#ifdef KEY_LINK_PHONE
    EXPECT_EQ(code_of("KEY_LINK_PHONE"), KEY_LINK_PHONE);
#else
    EXPECT_EQ(code_of("KEY_LINK_PHONE"), 0);
#endif
}

} // namespace
