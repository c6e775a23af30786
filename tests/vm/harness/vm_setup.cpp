#include "harness/vm_setup.hpp"

#include <sched.h>

#include <cstdio>

#include "harness/daemon_fixture.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

// Our own uinput node, so the cases can take the daemon's away.
const std::string private_uinput = "/dev/tavrex-test/uinput";

// Runs this process at real-time priority on CPU 0, and every child it
// starts at normal priority on the same CPU. A report the daemon sends then
// wakes us, and we read it before the daemon runs on: everything is read
// before the daemon can remove its device, after which the kernel drops
// what a reader had not read yet. For the latency bench it means that
// nothing runs between the clock reading and the write to the source.
void outrank_children()
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0)
        std::perror("sched_setaffinity");
    sched_param priority{};
    priority.sched_priority = 50;
    if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &priority) != 0)
        std::perror("sched_setscheduler");
}

const std::string& prepared_uinput()
{
    outrank_children();
    take_over_input_dir();
    make_uinput_node(private_uinput);
    return private_uinput;
}

} // namespace

vm_setup::vm_setup() : keyboard_(prepared_uinput())
{
    make_daemon_nodes(keyboard_);
}

} // namespace vm
