// The daemon's lockdown on this kernel: the daemon started by hand as root
// gives up its user, its capabilities and every call but its own, and the
// product's filter kills a locked-down child on each call the daemon never
// makes. The other groups run against the locked-down daemon throughout:
// they are the proof that it can still do its whole job.

#include <string>

#include "cases/suite.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/process_status.hpp"
#include "lockdown/locked_calls.hpp"

namespace vm {
namespace {

// Each row in a child of its own; "openat: killed by SIGSYS, ...".
std::string table(const std::vector<lockdown_test::call_row>& rows, const std::string& want)
{
    std::string seen;
    std::string wrong;
    for (const auto& row : rows) {
        const std::string ended = lockdown_test::run_locked(row);
        seen += (seen.empty() ? "" : ", ") + std::string(row.name) + ": " + ended;
        if (ended != want)
            wrong += (wrong.empty() ? "" : ", ") + std::string(row.name) + " " + ended;
    }
    if (!wrong.empty())
        throw failure("want " + want + " for each, got " + wrong);
    return seen;
}

} // namespace

void lockdown_cases(suite_context& suite)
{
    suite.run("lockdown: started by hand as root, the daemon runs unprivileged with its filter",
              [&] {
                  daemon_fixture daemon(suite.keyboard, suite.daemon, {});
                  const std::string shown =
                      expect_locked_down(daemon.process().pid(), ids_after_start::dropped);
                  // Its last calls, the device's removal among them, pass too.
                  daemon.quit();
                  return shown + "; the quit chord removed the device, status 0";
              });

    suite.run("lockdown: each call the daemon never makes kills a locked-down child by SIGSYS",
              [] { return table(lockdown_test::forbidden_calls(), "killed by SIGSYS"); });

    suite.run("lockdown: each call the daemon makes works in a locked-down child",
              [] { return table(lockdown_test::allowed_calls(), "exit status 0"); });
}

} // namespace vm
