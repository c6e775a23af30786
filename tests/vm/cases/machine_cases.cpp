// The machine the suite runs on, when the caller says which it must be: a
// 32-bit ARM suite that ran on the host's kernel by mistake would prove
// nothing about the device; and the clock source, where a run must read
// the clock through the kernel (acpi_pm has no vDSO reader, so a clock read
// of the locked-down daemon is a system call that its filter kills).

#include <sys/sysmacros.h>
#include <sys/utsname.h>

#include <fstream>

#include "cases/suite.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

std::string machine_and_uinput(const std::string& prefix)
{
    utsname name{};
    if (uname(&name) != 0)
        throw failure("uname failed");
    const std::string machine = name.machine;
    std::ifstream misc("/sys/class/misc/uinput/dev");
    std::string uinput;
    std::getline(misc, uinput);
    const std::string seen = "machine " + machine + ", kernel " + name.release + ", uinput " +
                             (uinput.empty() ? "not listed" : "at misc " + uinput);
    if (machine.rfind(prefix, 0) != 0)
        throw failure(seen + ", want a machine " + prefix + "*");
    // The suite and the daemon make their uinput nodes with these numbers.
    const dev_t want = uinput_numbers();
    if (uinput != std::to_string(major(want)) + ":" + std::to_string(minor(want)))
        throw failure(seen + ", want misc " + std::to_string(major(want)) + ":" +
                      std::to_string(minor(want)));
    return seen;
}

} // namespace

void machine_cases(suite_context& suite)
{
    if (!suite.expect_clock_source.empty())
        suite.run("machine: the clock source is " + suite.expect_clock_source, [&] {
            std::ifstream in("/sys/devices/system/clocksource/clocksource0/current_clocksource");
            std::string current;
            std::getline(in, current);
            if (current != suite.expect_clock_source)
                throw failure("the clock source is " + (current.empty() ? "unknown" : current));
            return "current_clocksource " + current;
        });
    if (suite.expect_machine.empty())
        return;
    suite.run("machine: " + suite.expect_machine + "* with uinput at misc 10:223",
              [&] { return machine_and_uinput(suite.expect_machine); });
}

} // namespace vm
