// The dialogue as users meet it: on a real pseudo-terminal, keys typed at
// the prompts, breaks and signals.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/program_runner.h"

namespace ostrel::e2e {
namespace {

const std::string kInput = ":0501180012345678CC02\r\n:00000001FF\r\n";
// The data keeps its address 0118. The count rises from 05 to 08, as it takes in two address bytes
// and the checksum; the sum is hex 201, so its low byte 01 inverts to FE. A single byte 1A follows
// the end record.
const std::string kOutput = "S108011812345678CCFE\r\nS9030000FC\r\n\x1A";
// The leading line break closes the prompt still open, so tests can expect this text straight
// after what was typed.
const std::string kBreakLine = "\r\n===>  warning\r\n";

class ConsoleE2E : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so IN.OBJ has to be written each time.
  void SetUp() override { dir.Write("IN.OBJ", kInput); }
  TempDir dir;
};

TEST_F(ConsoleE2E, FourLinesAndTheTerminalAsItWas) {
  // Words from the command line answer the prompts in order and are echoed with their extension,
  // as typed names are.
  const TerminalResult result = RunOnTerminal(dir, {"IN", "OUT"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out,
            " ENTER INPUT FN \r\nin> IN.OBJ\r\n ENTER OUTPUT FN \r\nout> OUT.MOT\r\n");
  EXPECT_EQ(dir.Read("OUT.MOT"), kOutput);
  EXPECT_TRUE(SameSettings(result.before, result.after));
}

TEST_F(ConsoleE2E, NotFoundEscapeAndErase) {
  // A missing file repeats only the prompt, while Escape brings the heading back too. The erase
  // key 7F takes the X off the screen as backspace, blank, backspace, which leaves IN.
  const TerminalResult result = RunOnTerminal(
      dir, {}, {{"in> ", "MISSING\r"}, {"in> ", "IN\x1b"}, {"in> ", "INX\x7f\r"},
                {"out> ", "OUT\r"}});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out,
            " ENTER INPUT FN \r\n"
            "in> MISSING.OBJ not found\r\n"
            "in> IN.OBJ\r\n"  // Escape: the extension shows, then the heading again
            " ENTER INPUT FN \r\n"
            "in> INX\b \b.OBJ\r\n"
            " ENTER OUTPUT FN \r\n"
            "out> OUT.MOT\r\n");
  EXPECT_EQ(dir.Read("OUT.MOT"), kOutput);
}

TEST_F(ConsoleE2E, OverwriteAnsweredNThenY) {
  dir.Write("OUT.MOT", "older");
  // The x, Escape and Return before the n leave no trace in the output: the question waits for an
  // n or y and shows it in upper case. After N the name is asked for again, and since the word OUT
  // is used up, it has to be typed.
  const TerminalResult result = RunOnTerminal(
      dir, {"IN", "OUT"}, {{"overwrite? ", "x\x1b\rn"}, {"out> ", "OUT\r"}, {"overwrite? ", "y"}});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("out> OUT.MOT overwrite? N\r\n ENTER OUTPUT FN \r\n"
                            "out> OUT.MOT overwrite? Y\r\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(dir.Read("OUT.MOT"), kOutput);
}

TEST_F(ConsoleE2E, ACursorKeyEndsTheNameAndItsCodeIsTheNextKey) {
  // Up arrives as code 0, which ends the name, then 72: the letter H.
  const TerminalResult result =
      RunOnTerminal(dir, {}, {{"in> ", "IN\x1b[A"}, {"out> H", "OUT\r"}});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("in> IN.OBJ\r\n ENTER OUTPUT FN \r\nout> HOUT.MOT\r\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(dir.Read("HOUT.MOT"), kOutput);
}

TEST_F(ConsoleE2E, CtrlCEndsTheRunWithTheStatusLine) {
  const TerminalResult result = RunOnTerminal(dir, {"IN"}, {{"out> ", "OU\x03"}});
  // Ctrl-C ends the run with an exit code, and the half-typed OU stays on the screen before the
  // status line.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out.substr(result.out.size() - kBreakLine.size()), kBreakLine);
  EXPECT_NE(result.out.find("out> OU" + kBreakLine), std::string::npos) << result.out;
  EXPECT_TRUE(SameSettings(result.before, result.after));
}

TEST_F(ConsoleE2E, SigintIsABreakToo) {
  const TerminalResult result = RunOnTerminal(dir, {}, {{"in> ", "", SIGINT}});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find("in> " + kBreakLine), std::string::npos) << result.out;
  EXPECT_TRUE(SameSettings(result.before, result.after));
}

TEST_F(ConsoleE2E, SigtermSighupAndSigquitRestoreTheTerminalAndShowTheSignal) {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    const TerminalResult result = RunOnTerminal(dir, {}, {{"in> ", "", signal}});
    // Unlike SIGINT, which gives exit code 1, these must show as the signal that ended the
    // program, with the terminal settings put back first.
    EXPECT_EQ(result.signal, signal);
    EXPECT_TRUE(SameSettings(result.before, result.after)) << signal;
  }
}

TEST_F(ConsoleE2E, AnErrorRestoresTheTerminal) {
  // The checksum F9 is right for this record (07 + F9 = 100 in hex), so the type alone is what
  // gets refused.
  dir.Write("BAD.OBJ", ":00000007F9\r\n");
  const TerminalResult result = RunOnTerminal(dir, {"BAD", "OUT"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find("ostrel: BAD.OBJ:1: unknown record type 07"), std::string::npos)
      << result.out;
  EXPECT_TRUE(SameSettings(result.before, result.after));
}

TEST_F(ConsoleE2E, AHangupEndsTheRun) {
  const TerminalResult result = RunOnTerminal(dir, {}, {{"in> ", "", 0, true}});
  // Whether the hangup arrives as SIGHUP or as the end of input, the run ends.
  EXPECT_TRUE(result.exitCode == 1 || result.signal == SIGHUP)
      << result.exitCode << " " << result.signal;
}

TEST_F(ConsoleE2E, ConsoleInputThatEndsEndsTheRun) {
  // The input holds just the first name, so it ends at the output prompt, before an output file is
  // made.
  const ProgramResult result = RunWithPipes(dir, {}, "IN\r");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "ostrel: console input ended before the dialogue was done\n");
  EXPECT_FALSE(dir.Exists("OUT.MOT"));
}

TEST_F(ConsoleE2E, HelpVersionAndALongCommandLine) {
  const ProgramResult help = RunWithPipes(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(help.out.rfind("usage: ostrel", 0), 0u) << help.out;
  const ProgramResult version = RunWithPipes(dir, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "ostrel " OSTREL_VERSION "\n");

  // The 127 characters that keys typed ahead took are no limit to the
  // words of the command line: such a word is one name, looked up whole.
  const ProgramResult overlong = RunWithPipes(dir, {std::string(128, 'A')});
  EXPECT_EQ(overlong.exitCode, 1);
  EXPECT_EQ(overlong.err, "ostrel: console input ended before the dialogue was done\n");
  // All 128 letters come back in the message, which shows that the word was not cut at 127. The
  // prompt then returns and meets the end of the input.
  EXPECT_EQ(overlong.out, " ENTER INPUT FN \r\nin> " + std::string(128, 'A') +
                              ".OBJ not found\r\nin> ");
}

}  // namespace
}  // namespace ostrel::e2e
