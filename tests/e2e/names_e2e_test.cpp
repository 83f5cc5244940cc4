// Names from the command line as the user gave them: paths through folders
// with dots in them, a word with blanks, a path longer than a typed name.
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

// A word of the command line is one name, blanks and all, however long;
// keys typed at the console keep their rules.
TEST(NamesE2E, ACommandLineWordIsOneNameWhateverItHolds) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("my dir"));
  dir.Write("my dir/IN.OBJ", kInput);
  dir.Write("my.OBJ", kInput);
  // A path of 200 characters: folders of 49 and the name.
  std::string folders;
  for (char letter : {'a', 'b', 'c'}) {
    folders += std::string(49, letter) + '/';
    std::filesystem::create_directory(dir.File(folders));
  }
  const std::string longPath = folders + std::string(200 - folders.size() - 4, 'F');
  ASSERT_EQ((longPath + ".OBJ").size(), 200u);
  dir.Write(longPath + ".OBJ", kInput);
  struct Case {
    std::vector<std::string> args;
    std::string shown;    // the dialogue's lines
    std::string written;  // the file that gets the output
  };
  const Case cases[] = {
      {{"my dir/IN", "my dir/the output"},
       "in> my dir/IN.OBJ\r\n ENTER OUTPUT FN \r\nout> my dir/the output.MOT\r\n",
       "my dir/the output.MOT"},
      {{longPath, longPath},
       "in> " + longPath + ".OBJ\r\n ENTER OUTPUT FN \r\nout> " + longPath + ".MOT\r\n",
       longPath + ".MOT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProgramResult result = RunWithPipes(dir, c.args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, " ENTER INPUT FN \r\n" + c.shown);
    EXPECT_EQ(dir.Read(c.written), kOutput);
  }
  // Typed, a blank ends the name: "my" is the input, "dir/OUT" the output.
  std::filesystem::create_directory(dir.File("dir"));
  const ProgramResult typed = RunWithPipes(dir, {}, "my dir/OUT\r");
  EXPECT_EQ(typed.exitCode, 0) << typed.err;
  EXPECT_EQ(typed.out,
            " ENTER INPUT FN \r\nin> my.OBJ\r\n ENTER OUTPUT FN \r\nout> dir/OUT.MOT\r\n");
  EXPECT_EQ(dir.Read("dir/OUT.MOT"), kOutput);
}

// A file handed over as the one word, as a file manager starts a program
// with a file dropped on it: it is the input, and the output is asked for
// at the terminal, where a blank typed ends the name again.
TEST(NamesE2E, OnePathGivenAloneIsTheInput) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("My Files"));
  dir.Write("My Files/a.hex", kInput);
  const TerminalResult result =
      RunOnTerminal(dir, {dir.File("My Files/a.hex")}, {{"out> ", "OUT X\r"}});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, " ENTER INPUT FN \r\nin> " + dir.File("My Files/a.hex") +
                            "\r\n ENTER OUTPUT FN \r\nout> OUT.MOT\r\n");
  EXPECT_EQ(dir.Read("OUT.MOT"), kOutput);
}

}  // namespace
}  // namespace ostrel::e2e
