// Files shaped as real toolchains write them: text after the end record, a
// last line without its line end, a record's line with more on it, images
// joined into one file, and images for several boards.
#include <gtest/gtest.h>

#include <string>

#include "e2e/program_runner.h"
#include "support/hex_records.h"

namespace ostrel::e2e {
namespace {

const std::string kScreenUpToInput = " ENTER INPUT FN \r\nin> IN.OBJ\r\n";

ProgramResult ConvertFile(TempDir& dir, const std::string& input) {
  dir.Write("IN.OBJ", input);
  return RunWithPipes(dir, {"IN", "OUT"});
}

TEST(ToolchainFiles, CommentsAfterTheEndRecordPassThrough) {
  TempDir dir;
  const std::string comments = ";PIC16F877\r\n;CRC=2B13  CREATED=\"04-Kas-21 16:08\"\r\n";
  const ProgramResult result = ConvertFile(dir, ":0501180012345678CC02\r\n:00000001FF\r\n" + comments);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.Read("OUT.MOT"), "S108011812345678CCFE\r\nS9030000FC\r\n" + comments + "\x1A");
}

TEST(ToolchainFiles, RecordsAfterTheEndRecordStayAsTheyStandWithOneWarning) {
  TempDir dir;
  // Source kept after the end record, out of the loaders' sight.
  const std::string after = ":0400000520000000D7\r\n:10000000ZZ\r\n:0501180012345678CC02\r\n";
  const ProgramResult result = ConvertFile(dir, ":0501180012345678CC02\r\n:00000001FF\r\n" + after);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            "ostrel: IN.OBJ:3: warning: 3 records after the end record (line 2) are left as they "
            "stand\n");
  EXPECT_EQ(dir.Read("OUT.MOT"), "S108011812345678CCFE\r\nS9030000FC\r\n" + after + "\x1A");
}

TEST(ToolchainFiles, EveryRecordWrittenEndsItsLine) {
  TempDir dir;
  ProgramResult result = ConvertFile(dir, ":0501180012345678CC02\r\n:00000001FF");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(dir.Read("OUT.MOT"), "S108011812345678CCFE\r\nS9030000FC\r\n\x1A");

  // No end record: none is invented, and the run says so.
  TempDir unended;
  result = ConvertFile(unended, "\r\n:0501180012345678CC02");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            "ostrel: IN.OBJ:2: warning: the input has no end record (type 01), so the output has "
            "none\n");
  EXPECT_EQ(unended.Read("OUT.MOT"), "\r\nS108011812345678CCFE\r\n\x1A");
}

TEST(ToolchainFiles, BlanksAroundARecordGoAndAnythingElseIsRefused) {
  TempDir dir;
  ProgramResult result = ConvertFile(dir, "  :0501180012345678CC02 \t\r\n\t:00000001FF   \r\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(dir.Read("OUT.MOT"), "S108011812345678CCFE\r\nS9030000FC\r\n\x1A");

  TempDir refused;
  result = ConvertFile(refused, ":0501180012345678CC02000000\r\n:00000001FF\r\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "ostrel: IN.OBJ:1: \"000000\" after the checksum; a record's line holds the record "
            "alone\n");
  EXPECT_EQ(result.out, kScreenUpToInput);  // refused before the output is asked for
  EXPECT_FALSE(refused.Exists("OUT.MOT"));
}

TEST(ToolchainFiles, AByteWithCode1EIsRefusedAtItsOwnLine) {
  // Once it was taken for a line end, and the lines after it were counted wrong.
  std::string input;
  for (unsigned i = 0; i < 40; ++i) input += testing::HexRecord(0, i * 5, {1, 2, 3, 4, 5}) + "\r\n";
  TempDir dir;
  const ProgramResult result = ConvertFile(dir, input + "note\x1E:0501180012345678CC02\r\n:00000001FF\r\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "ostrel: IN.OBJ:41: byte with code 1E in the text; inside the program it stands for a "
            "line end\n");
  EXPECT_FALSE(dir.Exists("OUT.MOT"));
}

TEST(ToolchainFiles, AJoinedBootloaderAndApplicationConvertWithWarnings) {
  TempDir dir;
  // Two images, each with its start address; the second gives 0x0100 again.
  const ProgramResult result = ConvertFile(dir,
                                   ":0400000500000000F7\r\n"
                                   ":0401000001020304F1\r\n"
                                   ":0400000500000200F5\r\n"
                                   ":020100000A0BE8\r\n"
                                   ":00000001FF\r\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            "ostrel: IN.OBJ:3: warning: start address 00000200 replaces 00000000 of line 1; the "
            "last one counts\n"
            "ostrel: IN.OBJ:4: warning: data for 00000100 was given before, at line 2; a loader "
            "keeps the later bytes\n");
  EXPECT_EQ(dir.Read("OUT.MOT"),
            "S107010001020304ED\r\nS10501000A0BE4\r\nS9030200FA\r\n\x1A");
}

TEST(ToolchainFiles, AFileForSeveralBoardsIsRefusedByName) {
  TempDir dir;
  const ProgramResult result = ConvertFile(dir, ":0200000A0001F3\r\n:0501180012345678CC02\r\n:00000001FF\r\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "ostrel: IN.OBJ:1: record type 0A: a file with images for several boards; split it "
            "into one file per board first\n");
}

}  // namespace
}  // namespace ostrel
