// Writing text files: line ends, the end mark, blocks, failures, and what
// becomes of an older file.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "files/file_system.h"
#include "support/fake_host_files.h"
#include "support/file_helpers.h"
#include "support/temp_dir.h"
#include "support/text_helpers.h"

namespace ostrel {
namespace {

using namespace std::string_literals;
using testing::Eol;
using testing::FakeHostFiles;
using testing::ScopedHost;
using testing::TempDir;
using testing::WriteAll;
using Call = FakeHostFiles::Call;

struct WriteCase {
  const char* what;
  std::string text;  // '\n' for EolChar
  std::string bytes;
  // CTest lists the test under this name, so it must not vary.
  friend void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.what; }
};

class WritingTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WritingTest, PutsTheBytesOnDisk) {
  TempDir dir;
  FileRec f;
  FileLookup(f, "DK:" + dir.File("OUT.MOT"), true);
  ASSERT_EQ(f.result, resOk);
  EXPECT_TRUE(f.newFlag);
  WriteAll(f, Eol(GetParam().text));
  EXPECT_TRUE(f.eof);
  FileClose(f);
  EXPECT_EQ(f.result, resOk);
  EXPECT_EQ(dir.Read("OUT.MOT"), GetParam().bytes);
}

const WriteCase kWriteCases[] = {
    {"LineEndAsCrLf", "AB\n", "AB\r\n\x1A"},
    {"AFullBlockAndTheEndMark", std::string(512, 'x'), std::string(512, 'x') + "\x1A"},
    {"CrLfAcrossBlocks", std::string(511, 'x') + "\n", std::string(511, 'x') + "\r\n\x1A"},
    {"ControlBytesAsTheyAre", "\0\r\x1A"s, "\0\r\x1A\x1A"s},
};

INSTANTIATE_TEST_SUITE_P(Files, WritingTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.what); });

// The file grows a block at a time; the rest goes at the close.
TEST(Writing, GoesToTheFileInBlocksOf512) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  FileRec f;
  FileLookup(f, "DK:OUT.MOT", true);
  WriteAll(f, std::string(512, 'x'));
  EXPECT_EQ(host.log, (std::vector<std::string>{"open OUT.MOT", "create OUT.MOT"}));
  FileClose(f);
  EXPECT_EQ(host.log, (std::vector<std::string>{"open OUT.MOT", "create OUT.MOT", "write 512",
                                                "write 1", "close"}));
}

#ifndef _WIN32  // the Windows host's full disk: tests/platform/host_files_windows_test.cpp
TEST(Writing, AFullDiskIsADeviceError) {
  FileRec f;
  FileLookup(f, "/dev/full", true);
  ASSERT_EQ(f.result, resOk);
  EXPECT_FALSE(f.newFlag);
  WriteAll(f, Eol("AB\n"));
  FileClose(f);
  EXPECT_EQ(f.result, resDeviceError);
  EXPECT_EQ(f.hostError, ENOSPC);
}
#endif

// What reached the disk stays, without an end mark; later writes are dropped.
TEST(Writing, ADiskFillingUpKeepsWhatFitted) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  host.diskSpace = 700;
  FileRec f;
  FileLookup(f, "DK:OUT.MOT", true);
  WriteAll(f, std::string(1500, 'x'));
  EXPECT_EQ(f.result, resDeviceError);
  FileClose(f);
  EXPECT_EQ(f.result, resDeviceError);
  EXPECT_EQ(f.hostError, ENOSPC);
  EXPECT_EQ(host.files["OUT.MOT"].bytes, std::string(700, 'x'));
  EXPECT_EQ(host.log, (std::vector<std::string>{"open OUT.MOT", "create OUT.MOT", "write 512",
                                                "write 188", "close"}));
}

struct FailureCase {
  const char* what;
  Call call;
  int error;
  FileResult result;
  // CTest lists the test under this name, so it must not vary.
  friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }
};

class WriteFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailureTest, IsKeptUntilTheClose) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  host.FailAt(GetParam().call, 1, GetParam().error);
  FileRec f;
  FileLookup(f, "DK:OUT.MOT", true);
  WriteAll(f, "AB");
  FileClose(f);
  EXPECT_EQ(f.result, GetParam().result);
  EXPECT_EQ(f.hostError, GetParam().error);
  EXPECT_EQ(host.OpenHandles(), 0u);  // released all the same
}

const FailureCase kFailureCases[] = {
    {"WriteEnospc", Call::kWrite, ENOSPC, resDeviceError},
    {"WriteEio", Call::kWrite, EIO, resDeviceError},
#ifdef EDQUOT  // not on Windows
    {"WriteEdquot", Call::kWrite, EDQUOT, resDeviceError},
#endif
    {"WriteEfbig", Call::kWrite, EFBIG, resDeviceError},
    {"WriteEacces", Call::kWrite, EACCES, resFailed},
    {"WriteEbadf", Call::kWrite, EBADF, resFailed},
    {"CloseEio", Call::kClose, EIO, resDeviceError},
    {"CloseEbadf", Call::kClose, EBADF, resFailed},
};

INSTANTIATE_TEST_SUITE_P(Files, WriteFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Writing, AnOlderLongerFileIsCutToTheNewEnd) {
  TempDir dir;
  dir.Write("OUT.MOT", std::string(2000, 'o'));
  FileRec f;
  FileLookup(f, "DK:" + dir.File("OUT.MOT"), true);
  EXPECT_FALSE(f.newFlag);
  WriteAll(f, Eol("AB\n"));
  FileClose(f);
  EXPECT_EQ(f.result, resOk);
  EXPECT_EQ(dir.Read("OUT.MOT"), "AB\r\n\x1A");
}

// As after the answer N: looked up, never written, closed.
TEST(Writing, AFileNeverWrittenStaysAsItWas) {
  TempDir dir;
  dir.Write("OLD.MOT", "older\r\ntext");
  FileRec old;
  FileLookup(old, "DK:" + dir.File("OLD.MOT"), true);
  FileRec fresh;
  FileLookup(fresh, "DK:" + dir.File("NEW.MOT"), true);
  EXPECT_TRUE(fresh.newFlag);
  EXPECT_TRUE(dir.Exists("NEW.MOT"));  // from the lookup on
  FileClose(old);
  FileClose(fresh);
  EXPECT_EQ(dir.Read("OLD.MOT"), "older\r\ntext");
  EXPECT_EQ(dir.Read("NEW.MOT"), "");
}

}  // namespace
}  // namespace ostrel
