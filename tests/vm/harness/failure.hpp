#pragma once

#include <stdexcept>

namespace vm {

// Thrown by a case that found a fault, or by the harness when the VM cannot
// run a case; the message says what a reader saw.
struct failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace vm
