// The built program on files that are read-only, full, unreadable, named in
// another case, or not files at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/program_runner.h"
#include "support/child_process.h"

namespace ostrel::e2e {
namespace {

const std::string kInput = ":0501180012345678CC02\r\n:00000001FF\r\n";
const std::string kOutput = "S108011812345678CCFE\r\nS9030000FC\r\n\x1A";

// The user nobody runs a copy of the program, which it can reach wherever
// the tree is unpacked; an exit code of 126 or 127 says it could not.
TEST(FilesE2E, AReadOnlyInputIsConverted) {
  const testing::DirForAnyUser bin;
  const std::string program = bin.CopyIn(OSTREL_BINARY, "ostrel", 0755);
  const testing::DirForAnyUser dir(0777);  // the output is written by nobody
  dir.Write("IN.OBJ", kInput);
  ASSERT_EQ(::chmod(dir.File("IN.OBJ").c_str(), 0444), 0);
  const int exitCode = testing::RunInChild([&] {
    if (!testing::DropRoot()) return 100;
    return RunWithPipes(program, dir, {"IN", "OUT"}).exitCode;
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(dir.Read("OUT.MOT"), kOutput);
  EXPECT_EQ(dir.Read("IN.OBJ"), kInput);
}

TEST(FilesE2E, AFullDiskIsReportedAfterTheOutputIsClosed) {
  TempDir dir;
  dir.Write("IN.OBJ", kInput);
  std::filesystem::create_symlink("/dev/full", dir.File("OUT.MOT"));
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT", "Y"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "ostrel: OUT.MOT: cannot write: No space left on device\n");
  EXPECT_NE(result.out.find("out> OUT.MOT overwrite? Y\r\n"), std::string::npos) << result.out;
}

// Reading a process's own memory at address 0 fails, as a bad disk would.
TEST(FilesE2E, AFailedReadIsAnErrorNotTheEndOfTheInput) {
  if (::access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc/self/mem";
  TempDir dir;
  std::filesystem::create_symlink("/proc/self/mem", dir.File("IN.OBJ"));
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "ostrel: IN.OBJ: cannot read: Input/output error\n");
  EXPECT_FALSE(dir.Exists("OUT.MOT"));
}

TEST(FilesE2E, ADirectoryIsNotFound) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("IN.OBJ"));
  dir.Write("GOOD.OBJ", kInput);
  const ProgramResult result = RunWithPipes(dir, {}, "IN\rGOOD\rOUT\r");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out,
            " ENTER INPUT FN \r\nin> IN.OBJ not found\r\nin> GOOD.OBJ\r\n"
            " ENTER OUTPUT FN \r\nout> OUT.MOT\r\n");
  EXPECT_EQ(dir.Read("OUT.MOT"), kOutput);
}

// SUB\IN finds SUB/in.obj; out finds OUT.MOT, which is written over and cut.
TEST(FilesE2E, BackslashesAndCaseAsOnTheSystemsTheNamesComeFrom) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("SUB"));
  dir.Write("SUB/in.obj", kInput);
  dir.Write("OUT.MOT", std::string(3000, 'o'));
  const ProgramResult result = RunWithPipes(dir, {"SUB\\IN", "out", "Y"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("out> out.MOT overwrite? Y\r\n"), std::string::npos) << result.out;
  EXPECT_EQ(dir.Read("OUT.MOT"), kOutput);
  EXPECT_FALSE(dir.Exists("out.MOT"));
}

TEST(FilesE2E, AnOutputDeclinedWithNIsLeftAsItWas) {
  TempDir dir;
  dir.Write("IN.OBJ", kInput);
  dir.Write("OUT.MOT", "older output, longer than the new one");
  const ProgramResult result = RunWithPipes(dir, {}, "IN\rOUT\rNNEW\r");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("out> OUT.MOT overwrite? N\r\n ENTER OUTPUT FN \r\nout> NEW.MOT\r\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(dir.Read("OUT.MOT"), "older output, longer than the new one");
  EXPECT_EQ(dir.Read("NEW.MOT"), kOutput);
}

}  // namespace
}  // namespace ostrel::e2e
