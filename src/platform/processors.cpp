#include "platform/processors.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <cerrno>
#include <optional>
#include <string>

#include "platform/cpu_quota.h"

namespace ostrel::platform {
namespace {

// A small file of /proc or /sys, whole.
std::optional<std::string> TextOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return text;
}

int ProcessorsBound() {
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

}  // namespace

int ProcessorsAvailable() {
  const int bound = ProcessorsBound();
  // A CPU quota (a container's --cpus, systemd's CPUQuota) gives the
  // process the time of fewer processors than it may run on: more threads
  // than that only wait for their turn.
  // Without the memory to read it, the run goes on with a helper for
  // every processor, which only costs the waiting.
  try {
    const std::optional<std::string> cgroups = TextOf("/proc/self/cgroup");
    const std::optional<std::string> mountinfo = cgroups ? TextOf("/proc/self/mountinfo") : std::nullopt;
    if (!cgroups || !mountinfo) return bound;
    const int quota = ProcessorsOfQuotas(*cgroups, *mountinfo, TextOf);
    return quota > 0 ? std::min(bound, quota) : bound;
  } catch (const std::bad_alloc&) {
    return bound;
  }
}

}  // namespace ostrel::platform
