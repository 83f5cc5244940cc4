#include "console/in_out.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    terminal = std::make_unique<Terminal>(*console, "");
    streams = std::make_unique<InOut>(*terminal);
    if (output) {
      streams->ChooseOutputFile("MOT");
    } else {
      streams->ChooseInputFile("OBJ");
    }
  }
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
};

// Each text goes to the screen in one write, and so does the echo of an
// answer typed ahead; keys typed one at a time are echoed one at a time.
TEST(DialogueScreen, TextsAndTypedAheadAnswersTakeOneWriteEach) {
  FakeHostFiles host;
  ScopedHost scoped{host};
  const std::string keys = "BA\x7fR\r\x1b";
  FakeConsole console(std::vector<int>(keys.begin(), keys.end()), false);
  Terminal terminal(console, "FOO\r");
  InOut streams(terminal);
  streams.ChooseInputFile("OBJ");
  const std::vector<std::string> expected = {
      "in> ", "FOO.OBJ", " not found", "\r\n",
      "in> ", "B", "A", "\b \b", "R", ".OBJ", " not found", "\r\n",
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
      {"FO.\x7fO\r", "in> FO.\b \bO.OBJ not found\r\n", "FOO.OBJ"},  // an erased dot
      {"\x7f\x08" "FOX\x08O\r", "in> FOX\b \bO.OBJ not found\r\n", "FOO.OBJ"},
      {"MY FILE\r", "in> MY.OBJ not found\r\n", "MY.OBJ"},  // a blank ends the name
      // A control key ends the name; with nothing typed there is nothing to find.
      {"\tFOO\r", "in>  not found\r\nin> FOO.OBJ not found\r\n", "FOO.OBJ"},
  };
  for (const Case& c : cases) {
    host.log.clear();
    Run(std::string(c.keys) + "\x1b");
    ASSERT_FALSE(Opened().empty()) << c.keys;
    EXPECT_EQ(Opened().front(), c.opened) << c.keys;
    EXPECT_EQ(console->screen.substr(0, c.screen.size()), c.screen) << c.keys;
    EXPECT_FALSE(streams->ioOk()) << c.keys;  // the Escape at the end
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

TEST_F(Dialogue, InputFoundAfterNotFound) {
  Run("MISSING\rIN\r");
  EXPECT_EQ(console->screen, "in> MISSING.OBJ not found\r\nin> IN.OBJ\r\n");
  EXPECT_TRUE(streams->ioOk());
  char byte = '\0';
  EXPECT_EQ(streams->ReadBytes(&byte, 1), 1u);
  EXPECT_EQ(byte, ':');
  EXPECT_TRUE(streams->ioOk());
}

TEST_F(Dialogue, EscapeShowsTheExtensionAndOpensNothing) {
  Run("FOO\x1b");
  EXPECT_EQ(console->screen, "in> FOO.OBJ\r\n");
  EXPECT_FALSE(streams->ioOk());
  EXPECT_TRUE(Opened().empty());
}

TEST_F(Dialogue, ANewOutputIsCreatedWithoutAQuestion) {
  Run("OUT\r", true);
  EXPECT_EQ(console->screen, "out> OUT.MOT\r\n");
  EXPECT_TRUE(streams->ioOk());
  ASSERT_EQ(host.files.count("OUT.MOT"), 1u);
  EXPECT_EQ(host.files["OUT.MOT"].bytes, "");
}

TEST_F(Dialogue, OverwriteTakesOnlyYOrN) {
  host.files["OUT.MOT"].bytes = "older";
  Run("OUT\rx\x1b\rn\x1b", true);
  EXPECT_EQ(console->screen, "out> OUT.MOT overwrite? N\r\n");
  EXPECT_FALSE(streams->ioOk());
  EXPECT_EQ(host.files["OUT.MOT"].bytes, "older");

  Run("OUT\ry", true);
  EXPECT_EQ(console->screen, "out> OUT.MOT overwrite? Y\r\n");
  EXPECT_TRUE(streams->ioOk());
}

TEST_F(Dialogue, AnOutputThatCannotBeOpenedBringsThePromptBackSilently) {
  host.files["RO.MOT"] = {"kept", false, false};
  Run("RO\rOUT\r", true);
  EXPECT_EQ(console->screen, "out> RO.MOT\r\nout> OUT.MOT\r\n");
  EXPECT_TRUE(streams->ioOk());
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
  Terminal typed(keyboard, "");
  InOut both(typed, &refusals);
  both.ChooseInputFile("OBJ");
  ASSERT_TRUE(both.ioOk());
  both.CloseInput();
  both.ChooseOutputFile("MOT");
  EXPECT_TRUE(both.ioOk());
  EXPECT_EQ(keyboard.screen, "in> IN.OBJ\r\nout> IN.OBJ\r\nout> OUT.MOT\r\n");
  EXPECT_EQ(refusals.said,
            (std::vector<std::string>{"ostrel: IN.OBJ: cannot write: it is the input file"}));
  EXPECT_EQ(host.files["IN.OBJ"].bytes, ":00000001FF\r\n");
}

TEST_F(Dialogue, StreamsUseTheScreenUntilAnOutputIsOpen) {
  Run("OUT\r", true);
  console->screen.clear();
  streams->WriteText("AB");
  streams->WriteLineEnd();
  streams->CloseOutput(true);
  streams->WriteText("screen");
  streams->WriteLineEnd();
  EXPECT_EQ(console->screen, "screen\r\n");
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
    ASSERT_TRUE(streams->ioOk()) << answer.keys;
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
