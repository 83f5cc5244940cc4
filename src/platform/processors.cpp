#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

namespace ostrel::platform {

int ProcessorsAvailable() {
#ifdef CPU_COUNT
  // The processors the process is bound to, which may be fewer than the
  // machine has.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 1 ? static_cast<int>(online) : 1;
}

}  // namespace ostrel::platform
