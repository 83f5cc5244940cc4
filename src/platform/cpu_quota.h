// How many processors a CPU quota leaves the process: cgroup v2's cpu.max
// of its group and of each parent, since a parent's quota limits its
// children too. Only the reading of the texts; the processors count passes
// them in.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::platform {

// The quota over the period, rounded up, at least 1; 0 for "max" or a text
// not understood.
int ProcessorsOfCpuMax(std::string_view cpuMax);

// A file's text, or nothing when it cannot be read.
using TextOfFile = std::function<std::optional<std::string>(const std::string& path)>;

// The fewest processors that the groups' quotas leave, from the group that
// /proc/self/cgroup's text names under /sys/fs/cgroup; 0 when none sets a
// limit.
int ProcessorsOfQuotas(std::string_view cgroups, const TextOfFile& read);

}  // namespace ostrel::platform
