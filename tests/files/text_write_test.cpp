// Writing text files: line ends, the end mark, blocks, failures, and what
// becomes of an older file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>

#include "files/file_system.h"
#include "support/fake_host_files.h"
#include "support/file_helpers.h"
#include "support/host_outcomes.h"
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
  ASSERT_TRUE(f.isOpen);
  EXPECT_TRUE(f.newFlag);
  WriteAll(f, Eol(GetParam().text));
  FileClose(f);
  EXPECT_FALSE(f.failure);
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

// The log with the random part of a new file's hidden name masked.
std::vector<std::string> Masked(const std::vector<std::string>& log) {
  std::vector<std::string> masked;
  for (const std::string& entry : log) {
    masked.push_back(std::regex_replace(entry, std::regex("-[0-9a-f]{8}"), "-XXXXXXXX"));
  }
  return masked;
}

// The file grows a block at a time, in a new hidden file that takes the
// name at the close; the rest goes at the close.
#ifndef _WIN32  // the Windows host's full disk: tests/platform/host_files_windows_test.cpp
TEST(Writing, AFullDiskIsKeptAsTheFailure) {
  FileRec f;
  FileLookup(f, "/dev/full", true);
  ASSERT_TRUE(f.isOpen);
  EXPECT_FALSE(f.newFlag);
  WriteAll(f, Eol("AB\n"));
  FileClose(f);
  EXPECT_EQ(testing::Code(f.failure), ENOSPC);
}
#endif

// Later writes are dropped, and nothing is left of a file the run made.
TEST(Writing, ADiskFillingUpLeavesNoNewFile) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  host.diskSpace = 700;
  FileRec f;
  FileLookup(f, "DK:OUT.MOT", true);
  FileWriteDiskText(f, std::string(1500, 'x'));
  EXPECT_EQ(testing::Code(f.failure), ENOSPC);
  FileClose(f);
  EXPECT_EQ(testing::Code(f.failure), ENOSPC);
  EXPECT_TRUE(host.files.empty());
  EXPECT_EQ(Masked(host.log),
            (std::vector<std::string>{"open OUT.MOT", "create OUT.MOT", "create .OUT.MOT-XXXXXXXX",
                                      "close", "write 700", "close",
                                      "remove .OUT.MOT-XXXXXXXX", "remove OUT.MOT"}));
}

struct FailureCase {
  const char* what;
  Call call;
  int nth;  // the output's first close is the older file's, at the first write
  int error;
  // CTest lists the test under this name, so it must not vary.
  friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }
};

class WriteFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailureTest, IsKeptUntilTheClose) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  host.FailAt(GetParam().call, GetParam().nth, GetParam().error);
  FileRec f;
  FileLookup(f, "DK:OUT.MOT", true);
  WriteAll(f, "AB");
  FileClose(f);
  EXPECT_EQ(testing::Code(f.failure), GetParam().error);
  EXPECT_EQ(host.OpenHandles(), 0u);  // released all the same
}

const FailureCase kFailureCases[] = {
    {"WriteEnospc", Call::kWrite, 1, ENOSPC},
    {"WriteEio", Call::kWrite, 1, EIO},
#ifdef EDQUOT  // not on Windows
    {"WriteEdquot", Call::kWrite, 1, EDQUOT},
#endif
    {"WriteEfbig", Call::kWrite, 1, EFBIG},
    {"WriteEacces", Call::kWrite, 1, EACCES},
    {"WriteEbadf", Call::kWrite, 1, EBADF},
    {"CloseEio", Call::kClose, 2, EIO},
    {"CloseEbadf", Call::kClose, 2, EBADF},
    {"CreateEnospc", Call::kCreate, 2, ENOSPC},
    {"RenameEio", Call::kRename, 1, EIO},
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
  EXPECT_FALSE(f.failure);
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

// What a run that fails or is broken off leaves: the older file as it was,
// and nothing beside it.
struct KeptCase {
  const char* what;
  Call call;  // fails first, or kList for none: the run is abandoned
  int error;
  friend void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.what; }
};

class OlderFileTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(OlderFileTest, StaysAsItWasWhenTheNewTextIsNotWhole) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  host.files["OUT.MOT"].bytes = "older\r\n\x1A";
  if (GetParam().call != Call::kList) host.FailAt(GetParam().call, 1, GetParam().error);
  FileRec f;
  FileLookup(f, "DK:OUT.MOT", true);
  WriteAll(f, std::string(1500, 'x'));
  if (GetParam().call == Call::kList) {
    FileAbandon(f);
  } else {
    FileClose(f);
    EXPECT_TRUE(f.failure);
  }
  EXPECT_EQ(host.files.size(), 1u);
  EXPECT_EQ(host.files["OUT.MOT"].bytes, "older\r\n\x1A");
  EXPECT_EQ(host.OpenHandles(), 0u);
}

const KeptCase kKeptCases[] = {
    {"Abandoned", Call::kList, 0},
    {"WriteEnospc", Call::kWrite, ENOSPC},
    {"WriteEfbig", Call::kWrite, EFBIG},
    {"RenameEacces", Call::kRename, EACCES},
};

INSTANTIATE_TEST_SUITE_P(Files, OlderFileTest, ::testing::ValuesIn(kKeptCases),
                         [](const auto& info) { return std::string(info.param.what); });

// A folder that takes no new file: the file in it is written in place, as
// it may be written.
TEST(Writing, AFolderWithoutRoomForANewFileHasItsFileWrittenInPlace) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  host.files["OUT.MOT"].bytes = std::string(2000, 'o');
  host.FailAt(Call::kCreate, 1, EACCES);
  FileRec f;
  FileLookup(f, "DK:OUT.MOT", true);
  FileWriteDiskText(f, "AB\r\n");
  FileClose(f);
  EXPECT_FALSE(f.failure);
  EXPECT_EQ(host.files.size(), 1u);
  EXPECT_EQ(host.files["OUT.MOT"].bytes, "AB\r\n\x1A");
  EXPECT_EQ(Masked(host.log), (std::vector<std::string>{"open OUT.MOT", "create .OUT.MOT-XXXXXXXX",
                                                        "truncate 0", "write 4", "write 1",
                                                        "close"}));
}

#ifndef _WIN32
// The new file takes the older one's permission bits, and a symbolic link
// stays a link while the file it leads to gets the new text.
TEST(Writing, TheNewFileTakesTheOlderOnesBitsAndALinkStays) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  dir.Write("sub/TARGET.MOT", "older");
  std::filesystem::permissions(dir.File("sub/TARGET.MOT"), std::filesystem::perms(0640));
  std::filesystem::create_symlink("sub/TARGET.MOT", dir.File("LINK.MOT"));
  FileRec f;
  FileLookup(f, "DK:" + dir.File("LINK.MOT"), true);
  WriteAll(f, Eol("AB\n"));
  FileClose(f);
  EXPECT_FALSE(f.failure);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("LINK.MOT")));
  EXPECT_EQ(dir.Read("sub/TARGET.MOT"), "AB\r\n\x1A");
  EXPECT_EQ(std::filesystem::status(dir.File("sub/TARGET.MOT")).permissions(),
            std::filesystem::perms(0640));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("sub")),
                          std::filesystem::directory_iterator()),
            1);
}
#endif

}  // namespace
}  // namespace ostrel
