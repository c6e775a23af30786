#pragma once
// What every subcommand of the VM program needs before its first daemon
// starts: this process ahead of its children on one CPU, /dev/input of our
// own, and a source keyboard with the daemon's two nodes pointing at it and
// at uinput.

#include <string>

#include "harness/source_keyboard.hpp"

namespace vm {

class vm_setup {
public:
    // Throws a failure when the VM cannot give what the subcommands need.
    vm_setup();

    source_keyboard& keyboard() { return keyboard_; }

private:
    source_keyboard keyboard_;
};

} // namespace vm
