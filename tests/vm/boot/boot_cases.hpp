#pragma once
// The groups of boot cases, one per init; each returns the program's status.

#include "boot_probe.hpp"

namespace vm {

int systemd_cases(boot_tally& tally);
int busybox_cases(boot_tally& tally);

} // namespace vm
