// How many processors the process may run on.
#pragma once

namespace ostrel::platform {

// The processors the process is bound to, and on POSIX no more than a CPU
// quota of its control groups gives it the time of; at least 1.
int ProcessorsAvailable();

}  // namespace ostrel::platform
