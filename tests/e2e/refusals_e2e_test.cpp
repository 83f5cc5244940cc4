// Answers the program refuses: it says why, and an answer typed ahead after
// a refused one never lands in the question that is asked again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "support/child_process.h"

namespace ostrel::e2e {
namespace {

const std::string kInput = ":0501180012345678CC02\r\n:00000001FF\r\n";
const std::string kOutput = "S108011812345678CCFE\r\nS9030000FC\r\n\x1A";
const std::string kConsoleEnded = "ostrel: console input ended before the dialogue was done\n";

TEST(RefusalsE2E, ARefusedNameFromTheCommandLineTakesTheAnswersAfterItAlong) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"an output in a missing folder", {"IN", "nodir/OUT", "Y"},
       "ostrel: nodir/OUT.MOT: cannot write: no such folder\n" + kConsoleEnded},
      // A name from the command line may be longer than one typed: this
      // case was an output of 80 characters, which is now written.
      {"an output under a file", {"IN", "IN.OBJ/OUT", "Y"},
       "ostrel: IN.OBJ/OUT.MOT: cannot write: Not a directory\n" + kConsoleEnded},
      // OUT.OBJ is there: taken for the input, it would be converted into Y.MOT.
      {"a missing input", {"MISSING", "OUT", "Y"}, kConsoleEnded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("IN.OBJ", kInput);
    dir.Write("OUT.OBJ", kInput);
    const auto before = dir.Files();
    const ProgramResult result = RunWithPipes(dir, c.args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(dir.Files(), before);  // nothing written, nothing changed
  }
}

// Keys typed at the console are answers as they come, after a refusal too.
TEST(RefusalsE2E, KeysTypedAfterARefusedNameAreTheNextAnswers) {
  TempDir dir;
  dir.Write("IN.OBJ", kInput);
  const ProgramResult result = RunWithPipes(dir, {}, "MISSING\rIN\rnodir/OUT\rOUT\r");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "ostrel: nodir/OUT.MOT: cannot write: no such folder\n");
  EXPECT_EQ(result.out,
            " ENTER INPUT FN \r\nin> MISSING.OBJ not found\r\nin> IN.OBJ\r\n"
            " ENTER OUTPUT FN \r\nout> nodir/OUT.MOT\r\nout> OUT.MOT\r\n");
  EXPECT_EQ(dir.Read("OUT.MOT"), kOutput);
}

// A typed name longer than the host name of 78 characters says so, for the
// input as for the output; the name shown is the one typed, extension and all.
TEST(RefusalsE2E, ATypedNameTooLongSaysWhy) {
  const std::string longName(76, 'L');  // with ".OBJ", 80 characters
  TempDir dir;
  dir.Write("IN.OBJ", kInput);
  const ProgramResult result =
      RunWithPipes(dir, {}, longName + "\rIN\r" + longName + "\rOUT\r");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            "ostrel: " + longName + ".OBJ: cannot read: name longer than 78 characters\n" +
                "ostrel: " + longName + ".MOT: cannot write: name longer than 78 characters\n");
  EXPECT_EQ(result.out,
            " ENTER INPUT FN \r\nin> " + longName + ".OBJ not found\r\nin> IN.OBJ\r\n" +
                " ENTER OUTPUT FN \r\nout> " + longName + ".MOT\r\nout> OUT.MOT\r\n");
  EXPECT_EQ(dir.Read("OUT.MOT"), kOutput);
}

// Root writes over a read-only file: the user nobody runs a copy of the
// program instead. An exit code of 126 or 127 says it could not.
TEST(RefusalsE2E, AReadOnlyOutputSaysSo) {
  const testing::DirForAnyUser bin;
  const std::string program = bin.CopyIn(OSTREL_BINARY, "ostrel", 0755);
  const testing::DirForAnyUser dir(0777);
  dir.Write("IN.OBJ", kInput);
  dir.Write("RO.MOT", "older output");
  ASSERT_EQ(::chmod(dir.File("RO.MOT").c_str(), 0444), 0);
  const std::string expected = "ostrel: RO.MOT: cannot write: read-only file\n" + kConsoleEnded;
  const int exitCode = testing::RunInChild([&] {
    if (!testing::DropRoot()) return 100;
    const ProgramResult result = RunWithPipes(program, dir, {"IN", "RO", "Y"});
    return result.err == expected ? result.exitCode : 101;
  });
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(dir.Read("RO.MOT"), "older output");
}

// A FIFO's reader would see the end of what it reads at the writer's close:
// one the user keeps is asked about before it is opened, and never opened.
// Opened first, this one, which has no reader, would keep the run waiting.
TEST(RefusalsE2E, ADeclinedFifoOutputIsNeverOpened) {
  TempDir dir;
  dir.Write("IN.OBJ", kInput);
  ASSERT_EQ(::mkfifo(dir.File("OUT.MOT").c_str(), 0666), 0);
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT", "N", "OTHER"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  // The blank after N types an empty answer, which is asked again.
  EXPECT_NE(result.out.find("out> OUT.MOT overwrite? N\r\n ENTER OUTPUT FN \r\nout> \r\n"
                            "out> OTHER.MOT\r\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(dir.Read("OTHER.MOT"), kOutput);
}

}  // namespace
}  // namespace ostrel::e2e
