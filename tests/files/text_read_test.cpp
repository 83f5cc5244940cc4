// Reading text files: line ends, the end mark, and the blocks underneath.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "files/file_blocks.h"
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
using testing::ReadToEnd;
using testing::ScopedHost;
using testing::TempDir;

struct ReadCase {
  const char* what;
  std::string bytes;
  std::string text;  // '\n' for EolChar
  // CTest lists the test under this name, so it must not vary.
  friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.what; }
};

class ReadingTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadingTest, DeliversTheText) {
  TempDir dir;
  dir.Write("IN.OBJ", GetParam().bytes);
  FileRec f;
  FileLookup(f, "DK:" + dir.File("IN.OBJ"), false);
  ASSERT_EQ(f.result, resOk);
  EXPECT_EQ(ReadToEnd(f), Eol(GetParam().text));
  // Reading on after the end: code 0 again, and a failure.
  char ch = 'x';
  FileReadChar(f, ch);
  EXPECT_EQ(ch, '\0');
  EXPECT_TRUE(f.eof);
  EXPECT_EQ(f.result, resFailed);
  FileClose(f);
}

const std::string kEnd = "\x1A";
const std::string kBlockLess1(BlockSize - 1, 'x');

const ReadCase kReadCases[] = {
    {"Empty", "", ""},
    {"NoLineEnd", "AB", "AB"},
    {"CrLf", "A\r\nB", "A\nB"},
    {"LoneLf", "A\nB", "A\nB"},
    {"LoneCr", "A\rB", "A\nB"},
    {"CrAtTheVeryEnd", "A\r", "A\n"},
    {"CrCrLf", "\r\r\n", "\n\n"},
    {"LfCrLf", "\n\r\n", "\n\n"},
    {"LfCrAtTheEnd", "\n\r", "\n\n"},
    {"EndMarkEndsTheText", "A" + kEnd + "BC", "A"},
    {"CrBeforeTheEndMark", "A\r" + kEnd, "A\n"},
    {"CrLfBeforeTheEndMark", "A\r\n" + kEnd, "A\n"},
    {"CodeZeroIsACharacter", "A\0B"s, "A\0B"s},
    // Inside, 0x1E is the line end: the file's own is held as the stand-in.
    {"ByteOneEIsNotALineEnd", "A\x1E" "B\r\n" + std::string(40, 'x') + "\x1E",
     "A\x1A" "B\n" + std::string(40, 'x') + "\x1A"},
    {"CrLfSplitBetweenBlocks", kBlockLess1 + "\r\nY", kBlockLess1 + "\nY"},
    {"LoneCrEndingABlock", kBlockLess1 + "\rY", kBlockLess1 + "\nY"},
    {"EndMarkOpeningABlock", kBlockLess1 + "x" + kEnd + "Y", kBlockLess1 + "x"},
};

INSTANTIATE_TEST_SUITE_P(Files, ReadingTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.what); });

// 1000 bytes as a block of 512 and one of 488; the short one is the last.
TEST(Reading, LoadsBlocksOf512Bytes) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  host.files["IN.OBJ"].bytes = std::string(1000, 'x');
  FileRec f;
  FileLookup(f, "DK:IN.OBJ", false);
  EXPECT_EQ(ReadToEnd(f), std::string(1000, 'x'));
  FileClose(f);
  EXPECT_EQ(host.log, (std::vector<std::string>{"open IN.OBJ", "read 512", "read 488", "close"}));
}

TEST(Reading, StepsBackAcrossABlockBoundary) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>('A' + i % 26);
  host.files["IN.OBJ"].bytes = bytes;
  FileRec f;
  FileLookup(f, "DK:IN.OBJ", false);
  for (int i = 0; i < 513; ++i) NextByte(f);
  StepBack(f);
  StepBack(f);  // to byte 511, in the block before
  std::string again;
  for (int i = 0; i < 3; ++i) again += static_cast<char>(NextByte(f));
  EXPECT_EQ(again, bytes.substr(511, 3));
  EXPECT_EQ(host.log.back(), "read 489");  // reloaded from 511
  FileClose(f);
}

TEST(Reading, AFailedBlockEndsTheTextAndIsKept) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  host.files["IN.OBJ"].bytes = std::string(1000, 'x');
  host.FailAt(FakeHostFiles::Call::kRead, 2, EIO);
  FileRec f;
  FileLookup(f, "DK:IN.OBJ", false);
  EXPECT_EQ(ReadToEnd(f), std::string(512, 'x'));
  EXPECT_EQ(f.result, resFailed);
  EXPECT_EQ(f.hostError, EIO);
  FileClose(f);
  EXPECT_EQ(f.result, resFailed);
}

}  // namespace
}  // namespace ostrel
