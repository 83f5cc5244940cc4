// The input named as the output, by whatever name reaches it: refused as
// any output is, and nothing on the disk changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/program_runner.h"

namespace ostrel::e2e {
namespace {

const std::string kInput = ":0501180012345678CC02\r\n:00000001FF\r\n";

struct SameFileCase {
  const char* what;
  std::string typed;  // the output's name as typed
  std::string shown;  // the name the refusal gives
  friend void PrintTo(const SameFileCase& c, std::ostream* out) { *out << c.what; }
};

class InputAsOutput : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(InputAsOutput, IsRefusedAndNothingChanges) {
  TempDir dir;
  dir.Write("A.OBJ", kInput);
  std::filesystem::create_symlink("A.OBJ", dir.File("L.MOT"));
  std::filesystem::create_hard_link(dir.File("A.OBJ"), dir.File("H.MOT"));
  const std::map<std::string, std::string> before = dir.Files();
  // The Y meant for the overwrite question is dropped with the refused
  // name, so the dialogue asks again and the console then ends.
  const ProgramResult result = RunWithPipes(dir, {"A", GetParam().typed, "Y"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "ostrel: " + GetParam().shown +
                            ": cannot write: it is the input file\n"
                            "ostrel: console input ended before the dialogue was done\n");
  EXPECT_NE(result.out.find("out> " + GetParam().typed + "\r\nout> "), std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("overwrite?"), std::string::npos) << result.out;
  EXPECT_EQ(dir.Files(), before);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("L.MOT")));
}

const SameFileCase kSameFileCases[] = {
    {"TheSameName", "A.OBJ", "A.OBJ"},
    {"ThroughTheFolder", "./A.OBJ", "./A.OBJ"},
    {"ASymbolicLink", "L.MOT", "L.MOT"},
    {"AHardLink", "H.MOT", "H.MOT"},
    {"AnotherCase", "a.obj", "A.OBJ"},
};

INSTANTIATE_TEST_SUITE_P(Names, InputAsOutput, ::testing::ValuesIn(kSameFileCases),
                         [](const auto& info) { return std::string(info.param.what); });

// Another file after the refusal is written as ever.
TEST(InputAsOutputE2E, AnotherNameAfterTheRefusalIsConverted) {
  TempDir dir;
  dir.Write("A.OBJ", kInput);
  const ProgramResult result = RunWithPipes(dir, {"A"}, "A.OBJ\rB\r");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "ostrel: A.OBJ: cannot write: it is the input file\n");
  EXPECT_EQ(dir.Read("A.OBJ"), kInput);
  EXPECT_EQ(dir.Read("B.MOT"), "S108011812345678CCFE\r\nS9030000FC\r\n\x1A");
}

}  // namespace
}  // namespace ostrel::e2e
