#pragma once
// How a record and a table row show in GoogleTest: records print like an
// evtest log, and a row prints and names its case by its `name` field.

#include "common/names.hpp"
#include "common/records.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <concepts>
#include <ostream>
#include <string>

// Found by argument-dependent lookup, so EXPECT_EQ shows names, not bytes;
// a vector of records or of reports prints through these element by element.
inline void PrintTo(const record& r, std::ostream* os)
{
    *os << describe(r);
}

// A table row printed by its name, not its bytes. Rows live in a test's
// unnamed namespace, where lookup from GoogleTest does not reach: each such
// namespace says `using ::PrintTo;`.
template <typename T>
requires requires(const T& row)
{
    {
        row.name
        } -> std::convertible_to<const char*>;
}
void PrintTo(const T& row, std::ostream* os)
{
    *os << row.name;
}

// A test name from a table row's `name` field.
template <typename T>
std::string case_name(const ::testing::TestParamInfo<T>& info)
{
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}
