// The reading of a CPU quota: which control group folders hold it, what
// their files say, and the fewest processors they leave.
#include "platform/processors.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ostrel::platform {

// Stands outside the unnamed namespace because EXPECT_EQ compares whole vectors from inside the
// standard library and gtest, where only argument-dependent lookup can find it. That lookup does
// not see into an unnamed namespace.
bool operator==(const QuotaFolder& a, const QuotaFolder& b) { return a.path == b.path && a.v2 == b.v2; }

namespace {

// Lines of /proc/self/mountinfo as systemd and Debian mount them.
constexpr std::string_view kUnifiedMount =
    "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
    "rw,nsdelegate,memory_recursiveprot\n";
// Here each v1 controller has a mount of its own and v2 sits beside them under unified. The
// options that end a cgroup line, such as rw,cpu,cpuacct, tell which controllers the mount
// carries.
constexpr std::string_view kHybridMounts =
    "22 27 0:5 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "38 36 0:34 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
    "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
// A container that sees its own group mounted at /sys/fs/cgroup.
constexpr std::string_view kContainerMount =
    "700 650 0:26 /docker/abc /sys/fs/cgroup ro,nosuid,nodev,noexec,relatime - cgroup2 cgroup rw\n";

// The vectors are compared in order, so the group's own folder must come first and the mount point
// last. The mount's root is cut from the group's path before the rest is appended:
// /docker/abc/worker under the root /docker/abc gives /sys/fs/cgroup/worker. The cut goes by whole
// path components, so /docker/abcdef is not below /docker/abc and yields no folder.
TEST(CpuQuota, TheGroupsFoldersAreItsOwnThenEachParentUpToTheMountPoint) {
  struct Case {
    std::string_view what;
    std::string_view cgroups;
    std::string_view mountinfo;
    std::vector<QuotaFolder> folders;
  };
  // In mountinfo a blank within a path is written as the octal escape \040, which has to be undone
  // before the path names a real folder: /mnt/c\040g becomes /mnt/c g.
  const std::vector<Case> cases = {
      {"v2, a group two deep", "0::/user.slice/session-4.scope\n", kUnifiedMount,
       {{"/sys/fs/cgroup/user.slice/session-4.scope", true},
        {"/sys/fs/cgroup/user.slice", true},
        {"/sys/fs/cgroup", true}}},
      {"v2, the root group", "0::/\n", kUnifiedMount, {{"/sys/fs/cgroup", true}}},
      {"v2, no line end", "0::/a", kUnifiedMount, {{"/sys/fs/cgroup/a", true}, {"/sys/fs/cgroup", true}}},
      {"hybrid: v1's cpu controller, then v2; other v1 controllers do not count",
       "12:cpuset:/s\n4:cpu,cpuacct:/ci/job\n0::/u\n", kHybridMounts,
       {{"/sys/fs/cgroup/cpu,cpuacct/ci/job", false},
        {"/sys/fs/cgroup/cpu,cpuacct/ci", false},
        {"/sys/fs/cgroup/cpu,cpuacct", false},
        {"/sys/fs/cgroup/unified/u", true},
        {"/sys/fs/cgroup/unified", true}}},
      {"cpuacct alone is no cpu controller", "3:cpuacct:/x\n",
       "38 36 0:34 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n", {}},
      {"a container's own group at the mount point", "0::/docker/abc\n", kContainerMount,
       {{"/sys/fs/cgroup", true}}},
      {"a container's group below its own", "0::/docker/abc/worker\n", kContainerMount,
       {{"/sys/fs/cgroup/worker", true}, {"/sys/fs/cgroup", true}}},
      {"a group outside what is mounted", "0::/docker/abcdef\n", kContainerMount, {}},
      {"a path with a colon", "0::/a:b\n", kUnifiedMount,
       {{"/sys/fs/cgroup/a:b", true}, {"/sys/fs/cgroup", true}}},
      {"a mount point with a blank", "0::/g\n", "30 23 0:26 / /mnt/c\\040g rw - cgroup2 cgroup2 rw\n",
       {{"/mnt/c g/g", true}, {"/mnt/c g", true}}},
      {"optional fields before the dash", "0::/g\n",
       "30 23 0:26 / /cg rw shared:4 master:1 - cgroup2 cgroup2 rw\n", {{"/cg/g", true}, {"/cg", true}}},
      {"no hierarchy mounted", "0::/g\n", "22 27 0:5 / /proc rw - proc proc rw\n", {}},
      {"a v2 line without its mount", "0::/g\n",
       "37 36 0:33 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n", {}},
      {"nothing read", "", "", {}},
      {"lines not understood", "garbage\n0:/g\n0::relative\n", kUnifiedMount, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotaFolders(c.cgroups, c.mountinfo), c.folders) << c.what;
}

// The result is the quota divided by the period, rounded up, and 0 stands for no limit. So 150000
// over 100000 is 1.5 and gives 2, while 1000 over 1000000 still gives 1, as a real quota must
// never round down to the value that means none.
TEST(CpuQuota, AQuotaIsRoundedUpToWholeProcessorsAndMaxSetsNoLimit) {
  struct Case {
    std::string_view cpuMax;
    int processors;
  };
  // Text that is not exactly two plain numbers with a period above 0 counts as no limit: a missing
  // or third field, a sign, an exponent. The last row divides the largest 64-bit number by 1, and
  // the result is held at 2147483647 instead of wrapping in an int.
  const std::vector<Case> cases = {
      {"max 100000\n", 0},     {"200000 100000\n", 2}, {"150000 100000\n", 2}, {"100000 100000", 1},
      {"50000 100000\n", 1},   {"1000 1000000\n", 1},  {"1500000 100000\n", 15},
      {"", 0},                 {"max\n", 0},           {"200000\n", 0},        {"200000 0\n", 0},
      {"-1 100000\n", 0},      {"2e5 100000\n", 0},    {"200000 100000 1\n", 0},
      {"18446744073709551615 1\n", 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(ProcessorsOfCpuMax(c.cpuMax), c.processors) << c.cpuMax;

  struct V1Case {
    std::string_view quota;
    std::string_view period;
    int processors;
  };
  // In v1 a quota of -1 means no limit, where v2 writes max.
  const std::vector<V1Case> v1Cases = {
      {"-1\n", "100000\n", 0}, {"200000\n", "100000\n", 2}, {"250000\n", "100000\n", 3},
      {"1000\n", "100000\n", 1}, {"200000\n", "0\n", 0},    {"", "100000\n", 0},
  };
  for (const V1Case& c : v1Cases) {
    // v1 keeps quota and period in two files, so they are joined into the v2 form. The quota's own
    // line end stays in the middle, as in "200000\n 100000\n", so the parser must take a line end
    // between the numbers as a blank.
    const std::string joined = std::string(c.quota) + " " + std::string(c.period);
    EXPECT_EQ(ProcessorsOfCpuMax(joined), c.processors) << c.quota << " per " << c.period;
  }
}

// A limit on a parent binds its children as well, so the least non-zero count over the folders
// wins, and 0 is left only when none of them sets a limit.
TEST(CpuQuota, TheFewestProcessorsOfAnyFolderCount) {
  struct Case {
    std::string_view what;
    std::map<std::string, std::string> files;
    int processors;
  };
  // The paths lie in the folders that the group lines given below lead to. In the parent's case
  // the child allows 800000 / 100000 = 8 and the parent 3, so 3 holds; in the case of v1 and v2,
  // half a processor rounds up to 1 and beats 3.
  const std::vector<Case> cases = {
      {"no quota anywhere",
       {{"/sys/fs/cgroup/unified/u/cpu.max", "max 100000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/ci/job/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/ci/job/cpu.cfs_period_us", "100000\n"}},
       0},
      {"no files", {}, 0},
      {"the group's own v2 quota", {{"/sys/fs/cgroup/unified/u/cpu.max", "200000 100000\n"}}, 2},
      {"a parent's v1 quota, tighter than the child's",
       {{"/sys/fs/cgroup/cpu,cpuacct/ci/job/cpu.cfs_quota_us", "800000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/ci/job/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/ci/cpu.cfs_quota_us", "300000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/ci/cpu.cfs_period_us", "100000\n"}},
       3},
      {"the tighter of v1 and v2",
       {{"/sys/fs/cgroup/unified/cpu.max", "50000 100000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/ci/cpu.cfs_quota_us", "300000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/ci/cpu.cfs_period_us", "100000\n"}},
       1},
      {"a v1 quota without its period",
       {{"/sys/fs/cgroup/cpu,cpuacct/ci/cpu.cfs_quota_us", "300000\n"}}, 0},
  };
  for (const Case& c : cases) {
    // Stands in for the file system, so the test does not depend on the machine's own control
    // groups. A path not in the map reads as nullopt, like a file that cannot be read, and must
    // add no limit.
    const TextOfFile read = [&](const std::string& path) -> std::optional<std::string> {
      const auto file = c.files.find(path);
      if (file == c.files.end()) return std::nullopt;
      return file->second;
    };
    EXPECT_EQ(ProcessorsOfQuotas("4:cpu,cpuacct:/ci/job\n0::/u\n", kHybridMounts, read), c.processors)
        << c.what;
  }
}

}  // namespace
}  // namespace ostrel::platform
