// Opening files: the host's limits and refusals.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <cerrno>
#include <ostream>
#include <string>

#include "files/file_system.h"
#ifndef _WIN32
#include "support/child_process.h"
#endif
#include "support/fake_host_files.h"
#include "support/file_helpers.h"
#include "support/host_outcomes.h"
#include "support/temp_dir.h"

namespace ostrel {
namespace {

using testing::FakeHostFiles;
using testing::ReadToEnd;
using testing::ScopedHost;
using testing::TempDir;

// A limit on descriptors and a user for whom permission bits count are
// POSIX's; the Windows host's refusals are tested on it, in
// tests/platform/host_files_windows_test.cpp.
#ifndef _WIN32
using testing::RunInChild;

TEST(Lookup, NoFreeHostHandleIsTheHostsRefusal) {
  TempDir dir;
  dir.Write("IN.OBJ", "A");
  const int result = RunInChild([&] {
    // One lookup first: the sanitizers' runtime sets itself up on the first
    // virtual call and needs a descriptor for it.
    FileRec warmUp;
    FileLookup(warmUp, "DK:" + dir.File("MISSING.OBJ"), false);
    // No descriptor beyond those already open.
    const int lowestFree = ::dup(0);
    if (lowestFree < 0) return 100;
    ::close(lowestFree);
    const rlimit full{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    if (::setrlimit(RLIMIT_NOFILE, &full) != 0) return 100;
    FileRec f;
    FileLookup(f, "DK:" + dir.File("IN.OBJ"), false);
    return testing::Code(f.failure) == EMFILE && !f.isOpen ? 0 : 101;
  });
  EXPECT_EQ(result, 0);
}

TEST(Lookup, AReadOnlyFileOpensAsInputOnly) {
  const testing::DirForAnyUser dir;
  dir.Write("IN.OBJ", "AB");
  ASSERT_EQ(::chmod(dir.File("IN.OBJ").c_str(), 0444), 0);
  const std::string name = "DK:" + dir.File("IN.OBJ");
  // Each step's code tells which failed: 0 when all held.
  const int failedStep = RunInChild([&] {
    if (!testing::DropRoot()) return 1;
    FileRec input;
    FileLookup(input, name, false);
    if (!input.isOpen || ReadToEnd(input) != "AB") return 2;
    FileClose(input);
    FileRec output;
    FileLookup(output, name, true);
    return output.isOpen || testing::Code(output.failure) != EACCES ? 3 : 0;
  });
  EXPECT_EQ(failedStep, 0);
  EXPECT_EQ(dir.Read("IN.OBJ"), "AB");
}
#endif

TEST(Lookup, ADirectoryIsNoFile) {
  TempDir dir;
  for (bool createIfMissing : {false, true}) {
    FileRec f;
    FileLookup(f, "DK:" + dir.path(), createIfMissing);
    EXPECT_FALSE(f.isOpen);
    EXPECT_EQ(testing::Code(f.failure), EISDIR);
  }
}

struct OpenFailureCase {
  const char* what;
  int error;
  bool createIfMissing;
  // CTest lists the test under this name, so it must not vary.
  friend void PrintTo(const OpenFailureCase& c, std::ostream* out) { *out << c.what; }
};

class OpenFailureTest : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailureTest, KeepsTheHostsError) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  host.files["IN.OBJ"];
  host.FailAt(FakeHostFiles::Call::kOpen, 1, GetParam().error);
  host.FailAt(FakeHostFiles::Call::kCreate, 1, GetParam().error);
  FileRec f;
  FileLookup(f, "DK:IN.OBJ", GetParam().createIfMissing);
  EXPECT_EQ(testing::Code(f.failure), GetParam().error);
  EXPECT_FALSE(f.isOpen);
}

const OpenFailureCase kOpenFailureCases[] = {
    {"Enoent", ENOENT, false},
    {"Emfile", EMFILE, false},
    {"EnfileCreate", ENFILE, true},
    {"EaccesCreate", EACCES, true},
    {"Enotdir", ENOTDIR, false},
    {"EnametoolongCreate", ENAMETOOLONG, true},
};

INSTANTIATE_TEST_SUITE_P(Files, OpenFailureTest, ::testing::ValuesIn(kOpenFailureCases),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace ostrel
