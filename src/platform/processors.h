// How many processors the process may run on, and the pure reading of a CPU quota.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {

// The processors the process is bound to, and on POSIX no more than a CPU
// quota of its control groups gives it the time of; at least 1.
int ProcessorsAvailable();

// A group folder with cgroup v2's cpu.max, or v1's cpu.cfs_quota_us and cpu.cfs_period_us.
struct QuotaFolder {
  std::string path;
  bool v2 = true;
};

// From /proc/self/cgroup and /proc/self/mountinfo: the process's own group
// folder, then each parent up to the mount point, since a parent's quota
// limits its children too. A v1 hierarchy counts when it holds cpu.
std::vector<QuotaFolder> QuotaFolders(std::string_view cgroups, std::string_view mountinfo);

// "QUOTA PERIOD" (v1's two files joined by a blank): the quota over the
// period, rounded up, at least 1; 0 for no limit ("max", v1's -1) or a text
// not understood.
int ProcessorsOfCpuMax(std::string_view cpuMax);

// A file's text, or nothing when it cannot be read.
using TextOfFile = std::function<std::optional<std::string>(const std::string& path)>;

// The fewest processors any group's quota leaves, 0 when none sets a limit.
int ProcessorsOfQuotas(std::string_view cgroups, std::string_view mountinfo,
                       const TextOfFile& read);

}  // namespace ostrel::platform
