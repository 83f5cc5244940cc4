// An older output that the user agreed to have written over holds the new
// result, whatever it is; one that was not written over is left as it was.
#include <gtest/gtest.h>

#include <string>

#include "e2e/program_runner.h"

namespace ostrel::e2e {
namespace {

const std::string kOlder = "S108011812345678CCFE\r\nS9030000FC\r\n\x1A";

struct OverwriteCase {
  const char* what;
  std::string input;
  std::string keys;  // after "IN OUT" on the command line
  int exitCode;
  std::string outputAfter;
  friend void PrintTo(const OverwriteCase& c, std::ostream* out) { *out << c.what; }
};

class OverwriteE2E : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(OverwriteE2E, TheOutputHoldsWhatTheAnswerAndTheRunSay) {
  const OverwriteCase& c = GetParam();
  TempDir dir;
  dir.Write("IN.OBJ", c.input);
  dir.Write("OUT.MOT", kOlder);
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"}, c.keys);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_EQ(dir.Read("OUT.MOT"), c.outputAfter);
}

const OverwriteCase kOverwriteCases[] = {
    // An empty result is a file without a byte, as a new output of it is.
    {"EmptyInputWithY", "", "Y", 0, ""},
    {"OnlyAnEndMarkWithY", "\x1A", "Y", 0, ""},
    {"EmptyInputWithN", "", "N", 1, kOlder},
    // The console runs dry at the question: nothing was written.
    {"NoAnswer", "", "", 1, kOlder},
    {"ARecordWithY", ":00000001FF\r\n", "y", 0, "S9030000FC\r\n\x1A"},
};

INSTANTIATE_TEST_SUITE_P(Files, OverwriteE2E, ::testing::ValuesIn(kOverwriteCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(OverwriteE2E, ANewOutputOfAnEmptyResultIsEmpty) {
  TempDir dir;
  dir.Write("IN.OBJ", "");
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(dir.Exists("OUT.MOT"));
  EXPECT_EQ(dir.Read("OUT.MOT"), "");
}

}  // namespace
}  // namespace ostrel::e2e
