// Names from the command line as the user gave them: paths through folders
// with dots in them, and the default extension after their last part.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_runner.h"

namespace ostrel::e2e {
namespace {

const std::string kInput = ":0501180012345678CC02\r\n:00000001FF\r\n";
const std::string kOutput = "S108011812345678CCFE\r\nS9030000FC\r\n\x1A";

// Only the last part of a path says whether it has an extension.
TEST(NamesE2E, ADotInAFolderIsNoExtension) {
  struct Case {
    std::string input;   // as given, from the folder the program runs in
    std::string output;
    std::string shown;    // the output's name after "out> "
    std::string written;  // the file that gets the output, from the folder above
  };
  const Case cases[] = {
      {"./IN", "X", "X.MOT", "work/X.MOT"},
      {"../IN", "../v1.2/OUT", "../v1.2/OUT.MOT", "v1.2/OUT.MOT"},
      {"../v1.2/FW", "v1.2.d/FW", "v1.2.d/FW.MOT", "work/v1.2.d/FW.MOT"},
      {"../v1.2/FW.HEX", "FW.S19", "FW.S19", "work/FW.S19"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    TempDir top;
    const TempDir work(top.path());
    std::filesystem::create_directory_symlink(work.path(), top.File("work"));
    std::filesystem::create_directories(work.File("v1.2.d"));
    std::filesystem::create_directories(top.File("v1.2"));
    work.Write("IN.OBJ", kInput);
    top.Write("IN.OBJ", kInput);
    top.Write("v1.2/FW.OBJ", kInput);
    top.Write("v1.2/FW.HEX", kInput);
    const ProgramResult result = RunWithPipes(work, {c.input, c.output});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("out> " + c.shown + "\r\n"), std::string::npos) << result.out;
    EXPECT_EQ(top.Read(c.written), kOutput);
  }
}

}  // namespace
}  // namespace ostrel::e2e
