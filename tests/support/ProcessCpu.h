#pragma once
// The CPU a process has used, for load drivers that weigh a server's cost per request or message.

#include <sys/types.h>

namespace rummy::testing {

// User and system seconds the process has used so far; 0 when it is gone.
double processCpuSeconds(pid_t pid);

}  // namespace rummy::testing
