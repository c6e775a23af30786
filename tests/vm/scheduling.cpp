/*
 * Pins the process to one CPU, then raises it to SCHED_FIFO; a call that fails is only reported,
 * and the run goes on.
 */
#include "scheduling.hpp"

#include <sched.h>

#include <cstdio>

namespace vm {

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

} // namespace vm
