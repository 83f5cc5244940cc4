// The built program on real files, through pipes and on a terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "e2e/program_runner.h"

namespace ostrel::e2e {
namespace {

using namespace std::string_literals;

// Each test writes input into a temporary folder, runs the program there with its answers as
// arguments or console input, and compares exit code, messages, screen and output file byte for
// byte. The constants below are shared: one input, its conversion and the screen of a plain run.
// Accepted input must exit with 0 even when warnings are printed, while refused input or an
// unfinished dialogue exits with 1. The large test builds its own input, output and warnings side
// by side, and the last one converts a bundled example.
const std::string kWorkedInput =
    ":18010000000102030405060708090A0B0C0D0E0F1011121314151617D3\r\n"
    ":0501180012345678CC02\r\n"
    ":00000001FF\r\n";
// The S1 count also covers two address bytes and the checksum: 0x18 data bytes give 0x1B, and 05
// gives 08. The checksum is the ones' complement of the sum, so the second record adds up to 0x201
// and ends in FE.
const std::string kWorkedOutput =
    "S11B0100000102030405060708090A0B0C0D0E0F1011121314151617CF\r\n"
    "S108011812345678CCFE\r\n"
    "S9030000FC\r\n\x1A";
const std::string kScreen =
    " ENTER INPUT FN \r\n"
    "in> IN.OBJ\r\n"
    " ENTER OUTPUT FN \r\n"
    "out> OUT.MOT\r\n";

TEST(Conversion, AnswersOnTheCommandLineConvertTheWorkedExample) {
  TempDir dir;
  // The input's own 0x1A ends the text and is not copied, so the output still holds exactly one.
  dir.Write("IN.OBJ", kWorkedInput + "\x1A");
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, kScreen);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.Read("OUT.MOT"), kWorkedOutput);
}

TEST(Conversion, TheScreenOnATerminalIsTheFourLines) {
  TempDir dir;
  dir.Write("IN.OBJ", kWorkedInput);
  const ProgramResult result = RunOnTerminal(dir, {"IN", "OUT"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, kScreen);
  EXPECT_EQ(dir.Read("OUT.MOT"), kWorkedOutput);
}

TEST(Conversion, AnswersTypedThroughAPipe) {
  TempDir dir;
  dir.Write("IN.OBJ", kWorkedInput);
  // A missing name first: " not found", and the prompt again.
  const ProgramResult result = RunWithPipes(dir, {}, "MISSING\rIN\nOUT\r");
  EXPECT_EQ(result.exitCode, 0);
  // Both CR and LF end an answer. After the missing name only the prompt is repeated, not the
  // heading above it.
  EXPECT_EQ(result.out,
            " ENTER INPUT FN \r\nin> MISSING.OBJ not found\r\nin> IN.OBJ\r\n"
            " ENTER OUTPUT FN \r\nout> OUT.MOT\r\n");
  EXPECT_EQ(dir.Read("OUT.MOT"), kWorkedOutput);
}

TEST(Conversion, AnOlderLongerOutputIsReplacedWhenTheAnswerIsY) {
  TempDir dir;
  dir.Write("IN.OBJ", kWorkedInput);
  // 500 bytes are far more than the 95 of the new output, so a file written over but not cut would
  // keep a tail of x.
  dir.Write("OUT.MOT", std::string(500, 'x'));
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT", "Y"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("out> OUT.MOT overwrite? Y\r\n"), std::string::npos) << result.out;
  EXPECT_EQ(dir.Read("OUT.MOT"), kWorkedOutput);
}

TEST(Conversion, ARefusedInputLeavesNoOutputBehind) {
  TempDir dir;
  // The second record's checksum is right (03+04+08 is 0F, and F1 completes it), so its data count
  // is the only reason to refuse it.
  dir.Write("IN.OBJ", ":0501180012345678CC02\r\n:03000004080000F1\r\n:00000001FF\r\n");
  const ProgramResult fresh = RunWithPipes(dir, {"IN", "OUT", "Y"});
  EXPECT_EQ(fresh.exitCode, 1);
  EXPECT_EQ(fresh.err,
            "ostrel: IN.OBJ:2: record type 04 (extended linear address) needs 2 data bytes, not 3\n");
  // The input is refused before the output's name is asked for, so OUT and Y are never used.
  EXPECT_EQ(fresh.out, " ENTER INPUT FN \r\nin> IN.OBJ\r\n");
  EXPECT_FALSE(dir.Exists("OUT.MOT"));

  dir.Write("OUT.MOT", "older output");
  const ProgramResult again = RunWithPipes(dir, {"IN", "OUT", "Y"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(dir.Read("OUT.MOT"), "older output");
}

TEST(Conversion, AByteWithCodeZeroIsRefusedAtItsLine) {
  TempDir dir;
  // The literal is split because \0 would take the digits after it as part of the octal escape.
  // The s suffix keeps the bytes past the zero, where a plain C string would end.
  dir.Write("IN.OBJ", ":0501180012345678CC02\r\n:0000\0" "0001FF\r\n"s);
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "ostrel: IN.OBJ:2: byte with code 0 in the text\n");
  EXPECT_FALSE(dir.Exists("OUT.MOT"));
}

// The message quotes 40 characters of the line and gives its length: it
// quoted the whole line, a message as long as the input.
TEST(Conversion, ARefusedLongLineIsQuotedByItsStart) {
  TempDir dir;
  // The first ten zeros already make a whole record: count, address, type and checksum. The rest
  // is what stands after the checksum, and 8388608 zeros with the colon make 8388609 characters.
  dir.Write("IN.OBJ", ":" + std::string(std::size_t{8} << 20, '0') + "\r\n:00000001FF\r\n");
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
  EXPECT_EQ(result.exitCode, 1);
  const std::string expected = "ostrel: IN.OBJ:1: \"" + std::string(40, '0') +
                               "\"\xE2\x80\xA6 after the checksum (a line of 8388609 characters); "
                               "a record's line holds the record alone\n";
  // Compared as a bool with a cut message, so a failure doesn't print megabytes.
  EXPECT_TRUE(result.err == expected) << result.err.substr(0, 200);
  EXPECT_FALSE(dir.Exists("OUT.MOT"));
}

TEST(Conversion, A0x1ABeforeTheEndRecordIsWarnedOf) {
  TempDir dir;
  dir.Write("IN.OBJ", ":0501180012345678CC02\r\n\x1A:00000001FF\r\n");
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
  EXPECT_EQ(result.exitCode, 0);
  // The 13 bytes are the 11 characters of the end record and its CR LF.
  EXPECT_EQ(result.err,
            "ostrel: IN.OBJ:2: warning: a 0x1A (end of text) ends the input here; 13 bytes after "
            "it are not read\n"
            "ostrel: IN.OBJ:1: warning: the input has no end record (type 01), so the output has "
            "none\n");
  EXPECT_EQ(dir.Read("OUT.MOT"), "S108011812345678CCFE\r\n\x1A");
}

TEST(Conversion, AWrongChecksumIsAWarningAndTheRunSucceeds) {
  TempDir dir;
  dir.Write("IN.OBJ", ":0501180012345678CC03\r\n:00000001FF\r\n");
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            "ostrel: IN.OBJ:1: warning: checksum 03 does not match the record (02 expected)\n");
  // The error is carried over: the input's checksum is one too high, so FE becomes FF and the
  // output's record is wrong by as much.
  EXPECT_EQ(dir.Read("OUT.MOT"), "S108011812345678CCFF\r\nS9030000FC\r\n\x1A");
}

TEST(Conversion, InputEndingBeforeTheDialogueIsDoneIsAnError) {
  TempDir dir;
  dir.Write("IN.OBJ", kWorkedInput);
  // The output's name is never answered, so the dialogue meets the end of the console input.
  const ProgramResult result = RunWithPipes(dir, {"IN"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("console input ended"), std::string::npos) << result.err;
}

TEST(Conversion, LargeInputsHaveNoLimit) {
  // 120000 records of 16 bytes, far beyond what one small buffer held, and
  // large enough to be checked and written on threads of their own. Now and
  // then a wrong checksum, whose warnings must come in the order of the lines.
  std::string input;
  std::string expected;
  std::string warnings;
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto hex2 = [](unsigned v) { return std::string{kHex[(v >> 4) & 15], kHex[v & 15]}; };
  for (unsigned record = 0; record < 120000; ++record) {
    const unsigned address = (record * 16) & 0xFFFF;
    std::string data;
    // Count, address and data are summed; the type is 00 and adds nothing.
    unsigned sum = 16 + (address >> 8) + (address & 0xFF);
    for (unsigned i = 0; i < 16; ++i) {
      const unsigned byte = (record + i * 7) & 0xFF;
      data += hex2(byte);
      sum += byte;
    }
    // Records 5, 10012, 20019 and so on, twelve in all; none of them is record 4096.
    const unsigned wrongBy = record % 10007 == 5 ? 1 : 0;
    const std::string addressDigits = hex2(address >> 8) + hex2(address & 0xFF);
    input += ":10" + addressDigits + "00" + data + hex2((-sum + wrongBy) & 0xFF) + "\r\n";
    // The S1 count is 19 instead of 16, hence sum + 3. For record 0 the sum is 0x358, giving A8 in
    // the input and A4 here.
    expected += "S113" + addressDigits + data + hex2((~(sum + 3) + wrongBy) & 0xFF) + "\r\n";
    if (record == 4096) {
      // The addresses wrap at 64 KiB, so from here on each byte is given again.
      warnings += "ostrel: BIG.OBJ:4097: warning: data for 00000000 was given before, at line 1; "
                  "a loader keeps the later bytes\n";
    }
    if (wrongBy != 0) {
      warnings += "ostrel: BIG.OBJ:" + std::to_string(record + 1) + ": warning: checksum " +
                  hex2((-sum + wrongBy) & 0xFF) + " does not match the record (" +
                  hex2(-sum & 0xFF) + " expected)\n";
    }
  }
  input += ":00000001FF\r\n";
  expected += "S9030000FC\r\n\x1A";
  TempDir dir;
  dir.Write("BIG.OBJ", input);
  const ProgramResult result = RunWithPipes(dir, {"BIG", "BIG"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, warnings);
  EXPECT_TRUE(dir.Read("BIG.MOT") == expected);
}

TEST(Conversion, TheBundledExampleConverts) {
  TempDir dir;
  // The extension is given: a dot anywhere in the source's path (as in
  // ostrel-x.y.z/ of the source archive) would leave the name without one.
  const ProgramResult result =
      RunWithPipes(dir, {std::string(OSTREL_EXAMPLES) + "/DEMO.OBJ", "DEMO"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  const std::string converted = dir.Read("DEMO.MOT");
  EXPECT_EQ(converted.substr(0, 4), "S11B");
  // Thirteen bytes: ten characters of the end record, CR LF and the end mark.
  EXPECT_EQ(converted.substr(converted.size() - 13), "S9030000FC\r\n\x1A");
  // examples/DEMO.MOT is what it converts to, checked against objcopy's
  // reading of both files; the packages are checked against it too.
  std::ifstream expected(std::string(OSTREL_EXAMPLES) + "/DEMO.MOT", std::ios::binary);
  ASSERT_TRUE(expected) << "examples/DEMO.MOT is missing";
  EXPECT_TRUE(converted == std::string(std::istreambuf_iterator<char>(expected), {}));
}

}  // namespace
}  // namespace ostrel::e2e
