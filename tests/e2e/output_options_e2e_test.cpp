// What the options make of real files through the built program: the
// bytes written, the refusals that leave no output behind, and objcopy
// reading the outputs back as the image and start address of the input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/program_runner.h"

namespace ostrel::e2e {
namespace {

// Data at 0x0100 and 0x0118 under no base, a type 05 start of 0x0118.
const std::string kInput =
    ":040100000102030AEB\r\n:0501180012345678CC02\r\n:0400000500000118DE\r\n:00000001FF\r\n";

// Whether objcopy is there; in CI it must be.
bool HaveObjcopy() {
  if (std::system("command -v objcopy >/dev/null 2>&1") == 0) return true;
  EXPECT_EQ(std::getenv("CI"), nullptr) << "objcopy is needed in CI";
  return false;
}

// objcopy's reading of FILE in FORMAT: the image from its lowest address,
// as a binary, and the start address, "0x..." as objcopy's header dump
// shows it.
struct Reading {
  bool read = false;
  std::string image;
  std::string start;
};
Reading ReadBack(const TempDir& dir, const std::string& name, const char* format) {
  Reading reading;
  const std::string in = dir.path() + "/" + name;
  const std::string bin = in + ".bin";
  const std::string dump = in + ".dump";
  reading.read = std::system(("objcopy -I " + std::string(format) + " -O binary '" + in + "' '" +
                              bin + "' 2>/dev/null && objdump -f -b " + format + " '" + in +
                              "' >'" + dump + "' 2>/dev/null")
                                 .c_str()) == 0;
  if (!reading.read) return reading;
  reading.image = dir.Read(name + ".bin");
  const std::string header = dir.Read(name + ".dump");
  const std::size_t at = header.find("start address ");
  if (at != std::string::npos) {
    reading.start = header.substr(at + 14, header.find('\n', at) - at - 14);
  }
  return reading;
}

TEST(OutputOptionsE2E, TheOptionsShapeTheFileWritten) {
  struct Case {
    std::vector<std::string> options;
    std::string output;
  };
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
    dir.Write("IN.OBJ", kInput);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"IN", "OUT"});
    const ProgramResult result = RunWithPipes(dir, args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.Read("OUT.MOT"), c.output);
  }
}

TEST(OutputOptionsE2E, ObjcopyReadsTheSameImageAndTheStart) {
  if (!HaveObjcopy()) GTEST_SKIP() << "objcopy is not installed";
  TempDir dir;
  dir.Write("IN.OBJ", kInput);
  const Reading input = ReadBack(dir, "IN.OBJ", "ihex");
  ASSERT_TRUE(input.read);
  EXPECT_EQ(input.start, "0x00000118");
  struct Case {
    std::vector<std::string> options;
    std::string start;
  };
  const Case cases[] = {{{}, "0x00000118"},
                        {{"--s3", "--lf", "--no-end-mark"}, "0x00000118"},
                        {{"--s2", "--header", "--count"}, "0x00000118"},
                        {{"--offset=0x08000000", "--lf"}, "0x08000118"},
                        {{"--start=0x4000", "--offset=-0x100"}, "0x00004000"},
                        {{"--record-bytes=3", "--s3", "--lf"}, "0x00000118"},
                        {{"--record-bytes=2", "--offset=0x08000001", "--count"}, "0x08000119"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "no options" : c.options[0]);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"IN", "OUT", "Y"});
    const ProgramResult result = RunWithPipes(dir, args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Reading output = ReadBack(dir, "OUT.MOT", "srec");
    ASSERT_TRUE(output.read);
    EXPECT_EQ(output.image, input.image);
    EXPECT_EQ(output.start, c.start);
  }
}

TEST(OutputOptionsE2E, TheEndRecordsOwnAddressIsTheStartAsObjcopyReadsIt) {
  TempDir dir;
  dir.Write("IN.OBJ", ":01400000C3FC\r\n:00400001BF\r\n");
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.Read("OUT.MOT"), "S1044000C3F8\r\nS9034000BC\r\n\x1A");
  if (!HaveObjcopy()) GTEST_SKIP() << "objcopy is not installed";
  EXPECT_EQ(ReadBack(dir, "IN.OBJ", "ihex").start, "0x00004000");
  EXPECT_EQ(ReadBack(dir, "OUT.MOT", "srec").start, "0x00004000");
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
    dir.Write("IN.OBJ", kInput);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"IN", "OUT"});
    const ProgramResult result = RunWithPipes(dir, args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.err);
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
            "none and cannot carry the start address 00000118 of line 1\n");
  EXPECT_EQ(dir.Read("OUT.MOT"), "S10701000102030AE7\r\n\x1A");
  const ProgramResult started = RunWithPipes(dir, {"--start=0x118", "--no-end-mark", "IN", "OUT", "Y"});
  EXPECT_EQ(started.exitCode, 0);
  EXPECT_EQ(dir.Read("OUT.MOT"), "S10701000102030AE7\r\nS9030118E3\r\n");
}

}  // namespace
}  // namespace ostrel::e2e
