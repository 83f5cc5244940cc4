// The reading of a CPU quota: what cpu.max says, and the fewest processors
// that the quotas of the process's group and of its parents leave.
#include "platform/cpu_quota.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ostrel::platform {
namespace {

TEST(CpuQuota, AQuotaIsRoundedUpToWholeProcessorsAndMaxSetsNoLimit) {
  struct Case {
    std::string_view cpuMax;
    int processors;
  };
  const std::vector<Case> cases = {
      {"max 100000\n", 0},     {"200000 100000\n", 2}, {"150000 100000\n", 2}, {"100000 100000", 1},
      {"50000 100000\n", 1},   {"1000 1000000\n", 1},  {"1500000 100000\n", 15},
      {"", 0},                 {"max\n", 0},           {"200000\n", 0},        {"200000 0\n", 0},
      {"-1 100000\n", 0},      {"2e5 100000\n", 0},    {"200000 100000 1\n", 0},
      {"18446744073709551615 1\n", 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(ProcessorsOfCpuMax(c.cpuMax), c.processors) << c.cpuMax;
}

TEST(CpuQuota, TheFewestProcessorsOfTheGroupOrAParentCount) {
  struct Case {
    std::string_view what;
    std::string_view cgroups;
    std::map<std::string, std::string> files;
    int processors;
  };
  const std::vector<Case> cases = {
      {"no quota anywhere", "0::/a/b\n",
       {{"/sys/fs/cgroup/a/b/cpu.max", "max 100000\n"}, {"/sys/fs/cgroup/a/cpu.max", "max 100000\n"}},
       0},
      {"no files", "0::/a/b\n", {}, 0},
      {"the group's own quota", "0::/a/b\n", {{"/sys/fs/cgroup/a/b/cpu.max", "200000 100000\n"}}, 2},
      {"a parent's quota, tighter than the group's", "0::/a/b\n",
       {{"/sys/fs/cgroup/a/b/cpu.max", "800000 100000\n"},
        {"/sys/fs/cgroup/a/cpu.max", "300000 100000\n"}},
       3},
      {"the root group, as a container sees its own", "0::/\n",
       {{"/sys/fs/cgroup/cpu.max", "150000 100000\n"}}, 2},
      {"no line end, a path with a colon", "0::/a:b",
       {{"/sys/fs/cgroup/a:b/cpu.max", "100000 100000\n"}}, 1},
      {"v1 lines before the v2 one", "4:cpu,cpuacct:/ci\n0::/u\n",
       {{"/sys/fs/cgroup/u/cpu.max", "400000 100000\n"}}, 4},
      {"v1 alone", "4:cpu,cpuacct:/ci\n", {{"/sys/fs/cgroup/ci/cpu.max", "100000 100000\n"}}, 0},
      {"nothing read", "", {{"/sys/fs/cgroup/cpu.max", "100000 100000\n"}}, 0},
      {"lines not understood", "garbage\n0:/g\n0::relative\n",
       {{"/sys/fs/cgroup/cpu.max", "100000 100000\n"}}, 0},
  };
  for (const Case& c : cases) {
    const TextOfFile read = [&](const std::string& path) -> std::optional<std::string> {
      const auto file = c.files.find(path);
      if (file == c.files.end()) return std::nullopt;
      return file->second;
    };
    EXPECT_EQ(ProcessorsOfQuotas(c.cgroups, read), c.processors) << c.what;
  }
}

}  // namespace
}  // namespace ostrel::platform
