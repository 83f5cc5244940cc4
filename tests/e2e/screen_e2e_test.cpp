// What reaches a real terminal: every line end is CR LF, whichever stream
// carries it and whatever state the terminal is in.
#include <gtest/gtest.h>

#include <string>

#include "e2e/program_runner.h"

namespace ostrel::e2e {
namespace {

const std::string kInput = ":0501180012345678CC02\r\n:00000001FF\r\n";

// No LF on the screen without its CR, and no CR doubled before one.
void ExpectOnlyCrLf(const std::string& screen) {
  for (std::size_t at = screen.find('\n'); at != std::string::npos; at = screen.find('\n', at + 1)) {
    ASSERT_GT(at, 0u) << screen;
    EXPECT_EQ(screen[at - 1], '\r') << "a bare line feed at " << at << ": " << screen;
    if (at >= 2) {
      EXPECT_NE(screen[at - 2], '\r') << "CR CR LF at " << at << ": " << screen;
    }
  }
}

TEST(ScreenE2E, AWarningBetweenTheDialoguesEndsItsLine) {
  TempDir dir;
  dir.Write("W.OBJ", ":0501180012345678CC07\r\n:00000001FF\r\n");
  const TerminalResult result = RunOnTerminal(dir, {"W", "OUT"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("in> W.OBJ\r\n"
                            "ostrel: W.OBJ:1: warning: checksum 07 does not match the record "
                            "(02 expected)\r\n"
                            " ENTER OUTPUT FN \r\n"),
            std::string::npos)
      << result.out;
  ExpectOnlyCrLf(result.out);
}

TEST(ScreenE2E, AnErrorThatEndsTheRunEndsItsLine) {
  TempDir dir;
  dir.Write("BAD.OBJ", ":00000007F9\r\n");
  const TerminalResult result = RunOnTerminal(dir, {"BAD", "OUT"});
  EXPECT_EQ(result.exitCode, 1);
  const std::string message = "ostrel: BAD.OBJ:1: unknown record type 07\r\n";
  ASSERT_GE(result.out.size(), message.size()) << result.out;
  EXPECT_EQ(result.out.substr(result.out.size() - message.size()), message) << result.out;
  ExpectOnlyCrLf(result.out);
}

// Keys from a pipe, the screen a terminal that the program leaves alone:
// one that adds the CR to an LF itself, and one that does not.
TEST(ScreenE2E, ConsoleInputEndedOnATerminalInEitherState) {
  for (const bool outputProcessing : {true, false}) {
    SCOPED_TRACE(outputProcessing ? "LF becomes CR LF" : "as written");
    TempDir dir;
    dir.Write("IN.OBJ", kInput);
    const ProgramResult result = RunWithKeysFromPipe(dir, {}, "IN\r", outputProcessing);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out,
              " ENTER INPUT FN \r\nin> IN.OBJ\r\n ENTER OUTPUT FN \r\nout> "
              "ostrel: console input ended before the dialogue was done\r\n");
  }
}

}  // namespace
}  // namespace ostrel::e2e
