// The daemon's lockdown in force on this kernel: a child process locks
// itself down with the daemon's own lock_down and makes one call; each call
// that the running daemon never makes kills it by SIGSYS, each one it makes
// works. Its own program, since it needs the kernel's seccomp: where the
// kernel refuses filters (qemu's user-mode emulation does), it is a skip
// (77). The VM suite runs the same table on the ARM kernel.

#include "lockdown/locked_calls.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace {

using lockdown_test::call_row;
using lockdown_test::run_locked;

class forbidden_call : public testing::TestWithParam<call_row> {};
class allowed_call : public testing::TestWithParam<call_row> {};

TEST_P(forbidden_call, kills_the_locked_down_process_by_sigsys)
{
    EXPECT_EQ(run_locked(GetParam()), "killed by SIGSYS") << GetParam().name;
}

TEST_P(allowed_call, works_in_the_locked_down_process)
{
    EXPECT_EQ(run_locked(GetParam()), "exit status 0") << GetParam().name;
}

std::string row_name(const testing::TestParamInfo<call_row>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(lockdown, forbidden_call,
                         testing::ValuesIn(lockdown_test::forbidden_calls()), row_name);
INSTANTIATE_TEST_SUITE_P(lockdown, allowed_call, testing::ValuesIn(lockdown_test::allowed_calls()),
                         row_name);

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!lockdown_test::seccomp_filters_work()) {
        std::printf("skipped: this kernel installs no seccomp filter\n");
        return 77;
    }
    return RUN_ALL_TESTS();
}
