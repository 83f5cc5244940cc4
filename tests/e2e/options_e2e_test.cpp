// The options on the command line as users meet them: a fault in them ends
// the run before any file is looked at; --help lists them; where the
// options end and the answers begin.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/program_runner.h"

namespace ostrel::e2e {
namespace {

const std::string kInput = ":0501180012345678CC02\r\n:00000001FF\r\n";
const std::string kOutput = "S108011812345678CCFE\r\nS9030000FC\r\n\x1A";
const std::string kUsageHint =
    "usage: ostrel [OPTION]... [INPUT [OUTPUT [Y]]]; ostrel --help lists the options\n";
const std::string kDialogue =
    " ENTER INPUT FN \r\nin> IN.OBJ\r\n ENTER OUTPUT FN \r\nout> OUT.MOT\r\n";

TEST(OptionsE2E, AFaultInTheOptionsEndsTheRunBeforeAnyFileIsLookedAt) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus", "IN", "OUT"}, "unknown option \"--bogus\""},
      // A host's switch is no name: it would have looked up -s3.OBJ.
      {{"-s3", "IN", "OUT"}, "unknown option -s3 (options start with --)"},
      {{"--count", "--count", "IN", "OUT"}, "the option --count is given twice"},
      {{"--s1", "--s3", "IN", "OUT"}, "the options --s1 and --s3 ask for two widths; one at most"},
      {{"--record-bytes=0", "IN", "OUT"}, "--record-bytes=0: N is 1 to 250"},
      {{"--offset=0x1G", "IN", "OUT"},
       "--offset=0x1G: not a number (decimal, or hexadecimal after 0x)"},
      {{"--s1", "--start=0x10000", "IN", "OUT"},
       "--start=0x10000: too wide for --s1, whose addresses end at 0xFFFF"},
      // With no answers on the command line the keys would be read: they
      // are not.
      {{"--lf=yes"}, "the option --lf takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TempDir dir;
    dir.Write("IN.OBJ", kInput);
    dir.Write("OLD.MOT", "older");
    const auto before = dir.Files();
    // Keys that would convert IN.OBJ into OUT.MOT, were the dialogue shown.
    const ProgramResult result = RunWithPipes(dir, c.args, "IN\rOUT\r");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "ostrel: " + c.message + "\n" + kUsageHint);
    EXPECT_EQ(result.out, "");  // no dialogue
    EXPECT_EQ(dir.Files(), before);
  }
}

TEST(OptionsE2E, HelpListsEveryOptionAndWinsAmongThem) {
  TempDir dir;
  dir.Write("IN.OBJ", kInput);
  const ProgramResult help = RunWithPipes(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  for (const char* option :
       {"--s1 ", "--s2 ", "--s3 ", "--record-bytes=N ", "--header[=TEXT] ", "--count ",
        "--offset=N ", "--start=ADDR ", "--lf ", "--no-end-mark ", "--help ", "--version "}) {
    EXPECT_NE(help.out.find(std::string("\n  ") + option), std::string::npos) << option;
  }
  // Every line fits a terminal of 80 columns.
  std::size_t lineStart = 0;
  for (std::size_t end; (end = help.out.find('\n', lineStart)) != std::string::npos;
       lineStart = end + 1) {
    EXPECT_LE(end - lineStart, 79u) << help.out.substr(lineStart, end - lineStart);
  }

  // Among other options, faulty ones too, --help shows the same text and
  // nothing is converted.
  const ProgramResult among = RunWithPipes(dir, {"--s3", "--bogus", "--help", "IN", "OUT"});
  EXPECT_EQ(among.exitCode, 0);
  EXPECT_EQ(among.out, help.out);
  EXPECT_FALSE(dir.Exists("OUT.MOT"));

  const ProgramResult version = RunWithPipes(dir, {"--lf", "--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "ostrel " OSTREL_VERSION "\n");
}

TEST(OptionsE2E, OptionsDoNotCountTowardTheAnswersCharacters) {
  // 160 characters of options before two short answers.
  TempDir dir;
  dir.Write("IN.OBJ", kInput);
  const ProgramResult result =
      RunWithPipes(dir, {"--header=" + std::string(60, 'H'), "--record-bytes=0x10",
                         "--offset=0x00000000", "--start=0x00000000", "--count", "--lf",
                         "--no-end-mark", "--s3", "IN", "OUT"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, kDialogue);
  EXPECT_TRUE(dir.Exists("OUT.MOT"));
}

TEST(OptionsE2E, DoubleDashAndTheFirstAnswerEndTheOptions) {
  TempDir dir;
  dir.Write("--IN.OBJ", kInput);
  dir.Write("IN.OBJ", kInput);
  // After "--" a name may start with "--"; nothing but names is given, so
  // the output is the program's own form.
  const ProgramResult dashed = RunWithPipes(dir, {"--", "--IN", "OUT"});
  EXPECT_EQ(dashed.exitCode, 0) << dashed.err;
  EXPECT_NE(dashed.out.find("in> --IN.OBJ\r\n"), std::string::npos) << dashed.out;
  EXPECT_EQ(dir.Read("OUT.MOT"), kOutput);
  dir.Write("-NAME.OBJ", kInput);
  const ProgramResult single = RunWithPipes(dir, {"--", "-NAME", "OUT2"});
  EXPECT_EQ(single.exitCode, 0) << single.err;
  EXPECT_NE(single.out.find("in> -NAME.OBJ\r\n"), std::string::npos) << single.out;
  EXPECT_EQ(dir.Read("OUT2.MOT"), kOutput);
  // After the first answer every word is an answer, whatever it starts with.
  const ProgramResult after = RunWithPipes(dir, {"IN", "--lf"});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_NE(after.out.find("out> --lf.MOT\r\n"), std::string::npos) << after.out;
  EXPECT_EQ(dir.Read("--lf.MOT"), kOutput);
}

}  // namespace
}  // namespace ostrel::e2e
