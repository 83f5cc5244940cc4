// How many processors a CPU quota of the process's control groups leaves
// it. Only the reading of the texts: the POSIX processors count reads the
// files (/proc/self/cgroup, /proc/self/mountinfo, and each group's quota)
// and passes them in.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {

// A control group folder whose quota limits the process, and how it says
// it: cgroup v2's cpu.max, or v1's cpu.cfs_quota_us and cpu.cfs_period_us.
struct QuotaFolder {
  std::string path;
  bool v2 = true;
  bool operator==(const QuotaFolder&) const = default;
};

// The folders of the process's groups, from /proc/self/cgroup's text and
// where /proc/self/mountinfo's says the hierarchies are mounted: its own
// group's folder, then each parent up to the mount point, since a parent's
// quota limits its children too. A v1 hierarchy counts when it holds the
// cpu controller.
std::vector<QuotaFolder> QuotaFolders(std::string_view cgroups, std::string_view mountinfo);

// The processors a quota of `quota` microseconds in each `period` leaves:
// rounded up, at least 1. 0 when the text sets no limit ("max", v1's -1)
// or is not understood.
int ProcessorsOfCpuMax(std::string_view cpuMax);
int ProcessorsOfCfsQuota(std::string_view quota, std::string_view period);

// A file's text, or nothing when it cannot be read.
using TextOfFile = std::function<std::optional<std::string>(const std::string& path)>;

// The fewest processors the quotas of the process's groups leave it, 0
// when none sets a limit.
int ProcessorsOfQuotas(std::string_view cgroups, std::string_view mountinfo, const TextOfFile& read);

}  // namespace ostrel::platform
