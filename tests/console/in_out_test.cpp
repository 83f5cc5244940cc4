#include "console/in_out.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "support/fake_console.h"
#include "support/fake_host_files.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

using testing::FakeConsole;
using testing::FakeHostFiles;
using testing::ScopedHost;

// One dialogue on a scripted console and an in-memory disk: the keys go in,
// the screen and the names the disk was asked for come out.
class Dialogue : public ::testing::Test {
 protected:
  Dialogue() { host.files["IN.OBJ"].bytes = ":00000001FF\r\n"; }

  void Run(std::string_view keys, bool output = false) {
    console = std::make_unique<FakeConsole>(std::vector<int>(keys.begin(), keys.end()), false);
    terminal = std::make_unique<Terminal>(*console, std::vector<std::string>{});
    streams = std::make_unique<InOut>(*terminal);
    outcome.emplace(output ? streams->ChooseOutputFile("MOT") : streams->ChooseInputFile("OBJ"));
  }
  // How the dialogue ended: a file open, or abandoned with Escape.
  bool Chose() const { return *outcome && **outcome; }
  bool Abandoned() const { return *outcome && !**outcome; }
  // The names the dialogue looked up, as the disk saw them.
  std::vector<std::string> Opened() const {
    std::vector<std::string> names;
    for (const std::string& entry : host.log) {
      if (entry.rfind("open ", 0) == 0) names.push_back(entry.substr(5));
    }
    return names;
  }

  FakeHostFiles host;
  ScopedHost scoped{host};
  std::unique_ptr<FakeConsole> console;
  std::unique_ptr<Terminal> terminal;
  std::unique_ptr<InOut> streams;
  std::optional<Result<bool>> outcome;
};

// Each text goes to the screen in one write, and so does the echo of an
// answer typed ahead; keys typed one at a time are echoed one at a time.
TEST(DialogueScreen, TextsAndTypedAheadAnswersTakeOneWriteEach) {
  FakeHostFiles host;
  ScopedHost scoped{host};
  const std::string keys = "BA\x7fR\r\x1b";
  FakeConsole console(std::vector<int>(keys.begin(), keys.end()), false);
  Terminal terminal(console, {"FOO"});
  InOut streams(terminal);
  const Result<bool> chosen = streams.ChooseInputFile("OBJ");
  EXPECT_TRUE(chosen && !*chosen);  // abandoned with Escape
  const std::vector<std::string> expected = {
      "in> ", "FOO.OBJ", " not found", "\r\n",
      "in> ", "B", "A", "\b \b", "R", ".OBJ", " not found", "\r\n",
      "in> ", "\r\n"};
  EXPECT_EQ(console.writes, expected);
}

// A character typed as several bytes (UTF-8) reaches the screen whole.
TEST(DialogueScreen, ACharacterOfSeveralBytesIsShownWhole) {
  FakeHostFiles host;
  ScopedHost scoped{host};
  const std::string keys = "\xd0\x96" "A\r\x1b";
  FakeConsole console(std::vector<int>(keys.begin(), keys.end()), false);
  Terminal terminal(console, {});
  InOut streams(terminal);
  const Result<bool> chosen = streams.ChooseInputFile("OBJ");
  EXPECT_TRUE(chosen && !*chosen);  // abandoned with Escape
  const std::vector<std::string> expected = {"in> ", "\xd0\x96", "A", ".OBJ", " not found", "\r\n",
                                             "in> ", "\r\n"};
  EXPECT_EQ(console.writes, expected);
}

TEST_F(Dialogue, NamesGetTheirPrefixAndExtension) {
  struct Case {
    std::string_view keys;   // ended by Escape, so every case returns
    std::string_view screen;
    std::string_view opened;  // the first name looked up
  };
  const Case cases[] = {
      {"FOO\r", "in> FOO.OBJ not found\r\n", "FOO.OBJ"},
      {"foo\r", "in> foo.OBJ not found\r\n", "foo.OBJ"},      // case as typed
      {"FOO.X\r", "in> FOO.X not found\r\n", "FOO.X"},
      {"FOO.\r", "in> FOO. not found\r\n", "FOO."},           // a dot: no extension
      {"A:FOO\r", "in> A:FOO.OBJ not found\r\n", "A:FOO.OBJ"},  // a typed medium
      {"A:X\r", "in> A:X.OBJ not found\r\n", "A:X.OBJ"},
      {"DK:FOO\r", "in> DK:FOO.OBJ not found\r\n", "DK:FOO.OBJ"},
      // Only the last part of a path decides: a dot in a folder is no extension.
      {"./IN\r", "in> ./IN.OBJ not found\r\n", "./IN.OBJ"},
      {"../IN\r", "in> ../IN.OBJ not found\r\n", "../IN.OBJ"},
      {"v1.2/FW\r", "in> v1.2/FW.OBJ not found\r\n", "v1.2/FW.OBJ"},
      {"v1.2/FW.X\r", "in> v1.2/FW.X not found\r\n", "v1.2/FW.X"},
      {"A:v1.2/FW\r", "in> A:v1.2/FW.OBJ not found\r\n", "A:v1.2/FW.OBJ"},
      {".\\IN\r", "in> .\\IN.OBJ not found\r\n",
       platform::kBackslashIsASeparator ? ".\\IN.OBJ" : "./IN.OBJ"},
      {"v1.2\\FW\r", "in> v1.2\\FW.OBJ not found\r\n",
       platform::kBackslashIsASeparator ? "v1.2\\FW.OBJ" : "v1.2/FW.OBJ"},
      {"FO.\x7fO\r", "in> FO.\b \bO.OBJ not found\r\n", "FOO.OBJ"},  // an erased dot
      {"\x7f\x08" "FOX\x08O\r", "in> FOX\b \bO.OBJ not found\r\n", "FOO.OBJ"},
      {"MY FILE\r", "in> MY.OBJ not found\r\n", "MY.OBJ"},  // a blank ends the name
      // A character of several bytes in UTF-8 is erased whole.
      {"\xc5\x8c" "K\x7f\x7f" "OK\r", "in> \xc5\x8c" "K\b \b\b \bOK.OBJ not found\r\n", "OK.OBJ"},
      {"\xe6\x96\x87\x7f" "A\r", "in> \xe6\x96\x87\b \bA.OBJ not found\r\n", "A.OBJ"},
      {"A\x8c\x7f\r", "in> A\x8c\b \b.OBJ not found\r\n", "A.OBJ"},  // a stray byte alone
      // A control key ends the name; with nothing typed there is nothing to find.
      {"\tFOO\r", "in>  not found\r\nin> FOO.OBJ not found\r\n", "FOO.OBJ"},
  };
  for (const Case& c : cases) {
    host.log.clear();
    Run(std::string(c.keys) + "\x1b");
    ASSERT_FALSE(Opened().empty()) << c.keys;
    EXPECT_EQ(Opened().front(), c.opened) << c.keys;
    EXPECT_EQ(console->screen.substr(0, c.screen.size()), c.screen) << c.keys;
    EXPECT_TRUE(Abandoned()) << c.keys;  // the Escape at the end
  }
}

TEST_F(Dialogue, LongNamesKeepToEightyThreeCharacters) {
  struct Case {
    std::size_t typed;
    std::string_view added;
  };
  const Case cases[] = {{80, ""}, {79, "."}, {78, ".O"}, {85, ""}};
  for (const Case& c : cases) {
    Run(std::string(c.typed, 'N') + "\r\x1b");
    // Keys past the 80th are dropped without echo.
    const std::size_t kept = std::min<std::size_t>(c.typed, 80);
    const std::string line = "in> " + std::string(kept, 'N') + std::string(c.added) + " not found\r\n";
    EXPECT_EQ(console->screen.substr(0, line.size()), line) << c.typed;
  }
}

// A word of the command line is one name, blanks and all, and keeps no
// limit of typed keys; the keys typed after it keep theirs.
TEST(DialogueWords, ACommandLineWordIsOneWholeName) {
  const std::string longWord(100, 'W');
  struct Case {
    std::vector<std::string> words;
    std::string_view keys;
    std::string screen;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {{"MY FILE"}, "\x1b", "in> MY FILE.OBJ not found\r\nin> \r\n", {"MY FILE.OBJ"}},
      {{longWord}, "\x1b", "in> " + longWord + ".OBJ not found\r\nin> \r\n",
       {longWord + ".OBJ"}},
      {{"A:B C"}, "\x1b", "in> A:B C.OBJ not found\r\nin> \r\n", {"A:B C.OBJ"}},
      {{"MY FILE"}, "MY FILE\r\x1b",
       "in> MY FILE.OBJ not found\r\nin> MY.OBJ not found\r\nin> FILE.OBJ not found\r\nin> \r\n",
       {"MY FILE.OBJ", "MY.OBJ", "FILE.OBJ"}},
      {{"IN", "OUT"}, "", "in> IN.OBJ\r\n", {"IN.OBJ"}},
  };
  for (const Case& c : cases) {
    FakeHostFiles host;
    host.files["IN.OBJ"].bytes = ":00000001FF\r\n";
    ScopedHost scoped{host};
    FakeConsole console(std::vector<int>(c.keys.begin(), c.keys.end()), false);
    Terminal terminal(console, c.words);
    InOut streams(terminal);
    EXPECT_TRUE(streams.ChooseInputFile("OBJ")) << c.words[0];  // chosen or abandoned
    EXPECT_EQ(console.screen, c.screen) << c.words[0];
    std::vector<std::string> opened;
    for (const std::string& entry : host.log) {
      if (entry.rfind("open ", 0) == 0) opened.push_back(entry.substr(5));
    }
    EXPECT_EQ(opened, c.opened) << c.words[0];
  }
}

TEST_F(Dialogue, InputFoundAfterNotFound) {
  Run("MISSING\rIN\r");
  EXPECT_EQ(console->screen, "in> MISSING.OBJ not found\r\nin> IN.OBJ\r\n");
  EXPECT_TRUE(Chose());
  char byte = '\0';
  EXPECT_EQ(streams->ReadBytes(&byte, 1), 1u);
  EXPECT_EQ(byte, ':');
}

TEST_F(Dialogue, EscapeShowsTheExtensionAndOpensNothing) {
  Run("FOO\x1b");
  EXPECT_EQ(console->screen, "in> FOO.OBJ\r\n");
  EXPECT_TRUE(Abandoned());
  EXPECT_TRUE(Opened().empty());
}

TEST_F(Dialogue, ANewOutputIsCreatedWithoutAQuestion) {
  Run("OUT\r", true);
  EXPECT_EQ(console->screen, "out> OUT.MOT\r\n");
  EXPECT_TRUE(Chose());
  ASSERT_EQ(host.files.count("OUT.MOT"), 1u);
  EXPECT_EQ(host.files["OUT.MOT"].bytes, "");
}

TEST_F(Dialogue, OverwriteTakesOnlyYOrN) {
  host.files["OUT.MOT"].bytes = "older";
  Run("OUT\rx\x1b\rn\x1b", true);
  EXPECT_EQ(console->screen, "out> OUT.MOT overwrite? N\r\n");
  EXPECT_TRUE(Abandoned());
  EXPECT_EQ(host.files["OUT.MOT"].bytes, "older");

  Run("OUT\ry", true);
  EXPECT_EQ(console->screen, "out> OUT.MOT overwrite? Y\r\n");
  EXPECT_TRUE(Chose());
}

TEST_F(Dialogue, AnOutputThatCannotBeOpenedBringsThePromptBackSilently) {
  host.files["RO.MOT"] = {"kept", false, false};
  Run("RO\rOUT\r", true);
  EXPECT_EQ(console->screen, "out> RO.MOT\r\nout> OUT.MOT\r\n");
  EXPECT_TRUE(Chose());
}

// The input named again as the output is refused, says why, and is left
// as it was; the prompt comes again.
TEST_F(Dialogue, TheInputIsNoOutput) {
  class Refusals final : public MessageSink {
   public:
    void Report(const Warning&) override {}
    void ReportRefusal(const Error& reason) override { said.push_back(FormatError(reason)); }
    std::vector<std::string> said;
  } refusals;
  const std::string keys = "IN\rIN.OBJ\rOUT\r";
  FakeConsole keyboard(std::vector<int>(keys.begin(), keys.end()), false);
  Terminal typed(keyboard, {});
  InOut both(typed, &refusals);
  const Result<bool> input = both.ChooseInputFile("OBJ");
  ASSERT_TRUE(input && *input);
  both.CloseInput();
  const Result<bool> output = both.ChooseOutputFile("MOT");
  EXPECT_TRUE(output && *output);
  EXPECT_EQ(keyboard.screen, "in> IN.OBJ\r\nout> IN.OBJ\r\nout> OUT.MOT\r\n");
  EXPECT_EQ(refusals.said,
            (std::vector<std::string>{"ostrel: IN.OBJ: cannot write: it is the input file"}));
  EXPECT_EQ(host.files["IN.OBJ"].bytes, ":00000001FF\r\n");
}

// The texts go to the screen, an output open or not; the disk text to the
// output.
TEST_F(Dialogue, TextsGoToTheScreenAndTheDiskTextToTheOutput) {
  Run("OUT\r", true);
  console->screen.clear();
  streams->WriteText("screen");
  streams->WriteLineEnd();
  streams->WriteDiskText("AB\r\n");
  streams->CloseOutput(true);
  streams->WriteText("again");
  streams->WriteLineEnd();
  EXPECT_EQ(console->screen, "screen\r\nagain\r\n");
  EXPECT_EQ(host.files["OUT.MOT"].bytes, "AB\r\n\x1A");
  // Closing twice does nothing more.
  streams->CloseOutput(true);
  EXPECT_EQ(host.files["OUT.MOT"].bytes, "AB\r\n\x1A");
}

// The name an S0 header takes: the one shown after "out> ", which never
// shows the medium "DK:" that the dialogue adds itself.
TEST_F(Dialogue, TheOutputNameIsTheOneShown) {
  struct Answer {
    const char* keys;
    const char* screen;
    const char* name;
  };
  const Answer answers[] = {{"OUT\r", "out> OUT.MOT\r\n", "OUT.MOT"},
                            {"FIRM.S19\r", "out> FIRM.S19\r\n", "FIRM.S19"},
                            {"X\x7fOUT\r", "out> X\b \bOUT.MOT\r\n", "OUT.MOT"},
                            {"B:OUT\r", "out> B:OUT.MOT\r\n", "B:OUT.MOT"}};
  for (const Answer& answer : answers) {
    host.files.clear();
    Run(answer.keys, true);
    ASSERT_TRUE(Chose()) << answer.keys;
    EXPECT_EQ(console->screen, answer.screen);
    EXPECT_EQ(streams->OutputName(), answer.name);
  }
}

// Bytes in the disk text format go to the file as they stand, LF line ends
// too, and the end mark may be left out.
TEST_F(Dialogue, TheOutputMayHaveLfLineEndsAndNoEndMark) {
  Run("OUT\r", true);
  streams->WriteDiskText("S9030000FC\nnotes\n");
  streams->CloseOutput(false);
  EXPECT_EQ(host.files["OUT.MOT"].bytes, "S9030000FC\nnotes\n");
}

}  // namespace
}  // namespace ostrel
