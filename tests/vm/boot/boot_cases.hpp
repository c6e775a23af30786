#pragma once
// The boot cases: the daemon started by a real init in the VM, from this
// tree's staged install, and looked at from outside as a user would.

#include "harness/case_runner.hpp"

namespace vm {

enum class init_system { systemd, busybox, openrc };

// Runs the cases under that init, or one part of them (systemd's, 1 to
// systemd_parts; 0 for all), and prints their lines, the tally and the
// job-status line that tools/vm/run looks for; under busybox init and
// OpenRC, where no unit of the cases does it, then powers the VM off.
// Returns the status.
int boot_cases(init_system init, int part);

// The groups, one per init: each case leaves the system as the next one
// expects, so they run in order on one boot and take no filter. systemd's
// may also run in parts, each on a boot of its own: the plain unit's
// restarts, its stop and its settings, the instance's plugs, the
// instance's own settings.
inline constexpr int systemd_parts = 6;
void systemd_cases(case_runner& cases, int part);
void busybox_cases(case_runner& cases);
void openrc_cases(case_runner& cases);

} // namespace vm
