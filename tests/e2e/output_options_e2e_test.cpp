// What the options make of real files through the built program: the
// bytes written, the refusals that leave no output behind, and objcopy
// reading the outputs back as the image and start address of the input.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "support/image_readers.h"

namespace ostrel::e2e {
namespace {

using testing::FileKind;
using testing::ImageDifference;
using testing::LoadedImage;
using testing::Moved;
using testing::ReadByObjcopy;
using testing::ReadImage;

// Data at 0x0100 and 0x0118 under no base, a type 05 start of 0x0118.
const std::string kInput =
    ":040100000102030AEB\r\n:0501180012345678CC02\r\n:0400000500000118DE\r\n:00000001FF\r\n";

// Each option's output run on kInput, into OUT.MOT in `dir`.
ProgramResult ConvertWith(const TempDir& dir, const std::vector<std::string>& options) {
  // The first answer ends the options, so these go ahead of IN and OUT. The Y agrees to replace an
  // older OUT.MOT, which lets a test call this repeatedly in one directory.
  dir.Write("IN.OBJ", kInput);
  std::vector<std::string> args = options;
  args.insert(args.end(), {"IN", "OUT", "Y"});
  return RunWithPipes(dir, args);
}

// The image and start address that objcopy reads from a file in `dir`.
LoadedImage ObjcopyImage(const TempDir& dir, const std::string& name, FileKind kind) {
  const ReadImage read = ReadByObjcopy(dir.File(name), kind);
  // A failed read is reported without ending the test, so the caller still goes on to compare the
  // image it gets back.
  EXPECT_TRUE(read.ok()) << read.error;
  return read.image;
}

TEST(OutputOptionsE2E, TheOptionsShapeTheFileWritten) {
  struct Case {
    std::vector<std::string> options;
    std::string output;
  };
  // Lengths and checksums are checked too. In S309000001000102030AE5 the length 09 covers four
  // address bytes, four data bytes and the checksum; the bytes before the checksum add up to 1A,
  // whose complement is E5. The count record counts data records alone: 2 beside a header, and 3
  // once --record-bytes=4 splits the five bytes at 0118 into four there and one at 011C. A bare
  // --header carries the output's name.
  const Case cases[] = {
      {{"--s3", "--lf", "--no-end-mark"},
       "S309000001000102030AE5\nS30A0000011812345678CCFC\nS70500000118E1\n"},
      {{"--header=BOOT 1", "--count"},
       "S0090000424F4F54203171\r\nS10701000102030AE7\r\nS108011812345678CCFE\r\nS5030002FA\r\n"
       "S9030118E3\r\n\x1A"},
      {{"--offset=0x08000000"},
       "S309080001000102030ADD\r\nS30A0800011812345678CCF4\r\nS70508000118D9\r\n\x1A"},
      {{"--start=0x1234", "--header"},
       "S00A00004F55542E4D4F54DF\r\nS10701000102030AE7\r\nS108011812345678CCFE\r\nS9031234B6\r\n\x1A"},
      {{"--record-bytes=4", "--count"},
       "S10701000102030AE7\r\nS107011812345678CB\r\nS104011CCC12\r\nS5030003F9\r\n"
       "S9030118E3\r\n\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0]);
    TempDir dir;
    const ProgramResult result = ConvertWith(dir, c.options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.Read("OUT.MOT"), c.output);
  }
}

TEST(OutputOptionsE2E, ObjcopyReadsTheSameImageAndTheStart) {
  OSTREL_NEED_TOOL("objcopy");
  TempDir dir;
  dir.Write("IN.OBJ", kInput);
  // The input is read by objcopy as well, so the program's own reading of it has no part in the
  // expected image.
  const LoadedImage input = ObjcopyImage(dir, "IN.OBJ", FileKind::kIntelHex);
  EXPECT_EQ(input.start, 0x118u);
  struct Case {
    std::vector<std::string> options;
    std::int64_t offset;
    std::uint32_t start;
  };
  // An offset moves the start taken from the input, 0x118 + 0x08000001 = 0x08000119, but not one
  // given by --start: 0x4000 stays 0x4000 under -0x100.
  const Case cases[] = {{{}, 0, 0x118},
                        {{"--s3", "--lf", "--no-end-mark"}, 0, 0x118},
                        {{"--s2", "--header", "--count"}, 0, 0x118},
                        {{"--offset=0x08000000", "--lf"}, 0x08000000, 0x08000118},
                        {{"--start=0x4000", "--offset=-0x100"}, -0x100, 0x4000},
                        {{"--record-bytes=3", "--s3", "--lf"}, 0, 0x118},
                        {{"--record-bytes=2", "--offset=0x08000001", "--count"}, 0x08000001,
                         0x08000119}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "no options" : c.options[0]);
    const ProgramResult result = ConvertWith(dir, c.options);
    // The cases share one directory, so a failed run must end the test: the OUT.MOT of the case
    // before could still be there and be compared.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    LoadedImage want = Moved(input, c.offset);
    want.start = c.start;
    const LoadedImage output = ObjcopyImage(dir, "OUT.MOT", FileKind::kSRecords);
    EXPECT_EQ(output, want) << ImageDifference(want, output);
  }
}

TEST(OutputOptionsE2E, TheEndRecordsOwnAddressIsTheStartAsObjcopyReadsIt) {
  TempDir dir;
  // No start record here: the end record's address field, 4000, supplies the start.
  dir.Write("IN.OBJ", ":01400000C3FC\r\n:00400001BF\r\n");
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.Read("OUT.MOT"), "S1044000C3F8\r\nS9034000BC\r\n\x1A");
  // Asked for only here, so the byte comparison above does not depend on the tool.
  OSTREL_NEED_TOOL("objcopy");
  EXPECT_EQ(ObjcopyImage(dir, "IN.OBJ", FileKind::kIntelHex).start, 0x4000u);
  EXPECT_EQ(ObjcopyImage(dir, "OUT.MOT", FileKind::kSRecords).start, 0x4000u);
}

TEST(OutputOptionsE2E, WhatTheOptionsRefuseLeavesNoOutput) {
  struct Case {
    std::vector<std::string> options;
    std::string err;
  };
  const Case cases[] = {
      {{"--offset=0xFFFFFEF0"},
       "ostrel: IN.OBJ:2: the offset moves the data record past the 32-bit address space\n"},
      {{"--offset=-0x101"}, "ostrel: IN.OBJ:1: the offset moves the data record below address 0\n"},
      {{"--s1", "--offset=0xFEF0"},
       "ostrel: IN.OBJ:2: data record ending at 0001000C does not fit an S1 record (0000FFFF at "
       "most)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0]);
    TempDir dir;
    const ProgramResult result = ConvertWith(dir, c.options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.err);
    // The refusal comes before the dialogue shows an output name.
    EXPECT_EQ(result.out.find("out>"), std::string::npos) << result.out;
    EXPECT_FALSE(dir.Exists("OUT.MOT"));
  }
}

TEST(OutputOptionsE2E, AStartWithoutAnEndRecordIsNamedOrWrittenWithStart) {
  TempDir dir;
  dir.Write("IN.OBJ", ":0400000500000118DE\r\n:040100000102030AEB\r\n");
  const ProgramResult lost = RunWithPipes(dir, {"IN", "OUT"});
  EXPECT_EQ(lost.exitCode, 0);
  EXPECT_EQ(lost.err,
            "ostrel: IN.OBJ:2: warning: the input has no end record (type 01), so the output has "
            "none and cannot carry the start address 00000118 of line 1; give --start=0x00000118 "
            "to end the output with it\n");
  EXPECT_EQ(dir.Read("OUT.MOT"), "S10701000102030AE7\r\n\x1A");
  // --start brings an end record although the input has none. The Y is needed because the first
  // run left an OUT.MOT.
  const ProgramResult started = RunWithPipes(dir, {"--start=0x118", "--no-end-mark", "IN", "OUT", "Y"});
  EXPECT_EQ(started.exitCode, 0);
  EXPECT_EQ(dir.Read("OUT.MOT"), "S10701000102030AE7\r\nS9030118E3\r\n");
}

}  // namespace
}  // namespace ostrel::e2e
