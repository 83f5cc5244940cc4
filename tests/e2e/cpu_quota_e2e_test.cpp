// The built program under a CPU quota: a run starts no more threads than
// the quota leaves it processors, its main thread included. The quota is
// set on a control group of the test's own, cgroup v2 or v1's cpu
// controller, which needs root and a hierarchy it may write; strace counts
// the threads the run makes. Without them the test is skipped.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "support/hex_records.h"

namespace ostrel::e2e {
namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  file.flush();
  return static_cast<bool>(file);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The first mount point of a cgroup hierarchy: v2, or v1's with the cpu
// controller. Empty when there is none.
std::string MountPoint(bool v2) {
  std::ifstream mountinfo("/proc/self/mountinfo");
  for (std::string line; std::getline(mountinfo, line);) {
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream before(line.substr(0, dash));
    std::istringstream after(line.substr(dash + 3));
    std::string id, parent, device, root, point, type, source, options;
    before >> id >> parent >> device >> root >> point;
    after >> type >> source >> options;
    const bool cpu = ("," + options + ",").find(",cpu,") != std::string::npos;
    if (v2 ? type == "cgroup2" : type == "cgroup" && cpu) return point;
  }
  return {};
}

// A control group of the test's own with a quota of `quota` microseconds
// in every 100 ms; removed at the end, once the processes in it ended.
class QuotaGroup {
 public:
  explicit QuotaGroup(long quota) {
    const std::string name = "/ostrel-test-" + std::to_string(::getpid());
    const std::string v2 = MountPoint(true);
    if (!v2.empty() && ReadFile(v2 + "/cgroup.controllers").find("cpu") != std::string::npos &&
        WriteFile(v2 + "/cgroup.subtree_control", "+cpu") && Make(v2 + name) &&
        WriteFile(path_ + "/cpu.max", std::to_string(quota) + " 100000")) {
      return;
    }
    Remove();
    const std::string v1 = MountPoint(false);
    if (!v1.empty() && Make(v1 + name) && WriteFile(path_ + "/cpu.cfs_period_us", "100000") &&
        WriteFile(path_ + "/cpu.cfs_quota_us", std::to_string(quota))) {
      return;
    }
    Remove();
  }
  ~QuotaGroup() { Remove(); }
  QuotaGroup(const QuotaGroup&) = delete;
  QuotaGroup& operator=(const QuotaGroup&) = delete;

  bool Made() const { return !path_.empty(); }
  // What a process writes its id into to join the group.
  std::string Processes() const { return path_ + "/cgroup.procs"; }

 private:
  bool Make(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0) return false;
    path_ = path;
    return true;
  }
  void Remove() {
    if (!path_.empty()) ::rmdir(path_.c_str());
    path_.clear();
  }

  std::string path_;
};

// An input large enough that every stage of the run has helpers.
std::string LargeInput() {
  std::string input;
  for (unsigned record = 0; record < 300000; ++record) {
    std::vector<unsigned> bytes;
    for (unsigned i = 0; i < 16; ++i) bytes.push_back((record + i * 7) & 0xFF);
    input += testing::HexRecord(0, (record * 16) & 0xFFFF, bytes) + "\r\n";
  }
  return input + ":00000001FF\r\n";
}

// The threads a conversion of BIG.OBJ in `dir` made, as strace saw them
// made; the run joins `group` first when given. -1 when it failed.
int ThreadsMade(const TempDir& dir, const QuotaGroup* group) {
  std::filesystem::remove(dir.File("BIG.MOT"));
  const std::string join = group ? "echo $$ > '" + group->Processes() + "' && " : "";
  // LeakSanitizer cannot work under strace, and has nothing to say here.
  const std::string noLeakCheck = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ";
  const std::string traced = "exec strace -f -qq -o trace.log -e trace=clone,clone3 '" OSTREL_BINARY "' BIG BIG";
  const ProgramResult result = RunWithPipes("/bin/sh", dir, {"-c", join + noLeakCheck + traced});
  if (result.exitCode != 0) {
    ADD_FAILURE() << "exit code " << result.exitCode << ": " << result.err;
    return -1;
  }
  const std::string output = dir.Read("BIG.MOT");
  EXPECT_TRUE(output.ends_with("S9030000FC\r\n\x1A"));
  std::istringstream trace(dir.Read("trace.log"));
  int made = 0;
  for (std::string line; std::getline(trace, line);) made += line.find("CLONE_THREAD") != std::string::npos;
  return made;
}

int ProcessorsBound() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The threads a run bound to one processor makes: none of the run's own,
// only those a sanitizer's runtime may start.
int ThreadsMadeOnOneProcessor(const TempDir& dir) {
  cpu_set_t all;
  CPU_ZERO(&all);
  if (::sched_getaffinity(0, sizeof all, &all) != 0) return -1;
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  // The child inherits the binding; the test's own comes back after.
  ::sched_setaffinity(0, sizeof one, &one);
  const int made = ThreadsMade(dir, nullptr);
  ::sched_setaffinity(0, sizeof all, &all);
  return made;
}

TEST(CpuQuota, ARunStartsNoMoreThreadsThanTheQuotaLeavesProcessors) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "ThreadSanitizer starts a thread of its own beside the run's first helper";
#endif
  if (::geteuid() != 0) GTEST_SKIP() << "a control group of the test's own needs root";
  if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
  TempDir dir;
  dir.Write("BIG.OBJ", LargeInput());
  const int bound = ProcessorsBound();
  const int others = ThreadsMadeOnOneProcessor(dir);
  ASSERT_GE(others, 0);
  // Outside any quota of the test's own the run has a helper on every
  // other processor, or the counts below would prove nothing.
  if (bound > 1) {
    EXPECT_GT(ThreadsMade(dir, nullptr), others) << "no helper thread on " << bound << " processors";
  }

  struct Case {
    long quota;      // microseconds in every 100 ms
    int processors;  // what it leaves, rounded up
  };
  const std::vector<Case> cases = {{100000, 1}, {150000, 2}, {50000, 1}};
  for (const Case& c : cases) {
    QuotaGroup group(c.quota);
    if (!group.Made()) GTEST_SKIP() << "no cgroup hierarchy with the cpu controller to write";
    EXPECT_LE(ThreadsMade(dir, &group), others + std::min(bound, c.processors) - 1)
        << "a quota of " << c.quota << " us per 100 ms";
  }
}

}  // namespace
}  // namespace ostrel::e2e
