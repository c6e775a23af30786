#pragma once

namespace vm {

// Runs this process at real-time priority on CPU 0, and every child it
// starts at normal priority on the same CPU. A report the daemon sends then
// wakes us, and we read it before the daemon runs on: everything is read
// before the daemon can remove its device, after which the kernel drops
// what a reader had not read yet.
void outrank_children();

} // namespace vm
