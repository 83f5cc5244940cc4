#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "platform/cpu_quota.h"

namespace ostrel::platform {
namespace {

// A small file of /proc or /sys, whole. Through stdio, not a stream: the
// streams' locale machinery would add half a MiB to the program and to
// every run's start.
std::optional<std::string> TextOf(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, got);
  std::fclose(file);
  return text;
}

int ProcessorsBound() {
#ifdef CPU_COUNT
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
  // A CPU quota (a container's --cpus, systemd's CPUQuota) gives the time
  // of fewer processors: more threads than that only wait for their turn.
  // Without the memory to read it, the waiting is all it costs.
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
