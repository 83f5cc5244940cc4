/*
 * Feeds Terminal from a type-ahead string and a scripted FakeConsole, then compares the keys it
 * delivers and the text it puts on the screen. The key tests drain the terminal through ReadAll
 * until TermRead returns false, after which EndReason tells a break from input that ran out. The
 * second FakeConsole argument picks the treatment of bytes: with true, escape sequences are
 * decoded into keys, with false they pass through as they are.
 */
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_console.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

using testing::FakeConsole;
using testing::kPause;

std::vector<int> Keys(std::string_view text) { return {text.begin(), text.end()}; }

// Every key the terminal delivers until it ends, as codes.
std::vector<int> ReadAll(Terminal& terminal) {
  std::vector<int> keys;
  // The cast in the loop keeps codes above 127 positive: the 133 expected for F11 would come out
  // as -123 where char is signed.
  char key;
  while (terminal.TermRead(key)) keys.push_back(static_cast<unsigned char>(key));
  return keys;
}

TEST(TypeAhead, TheCommandLineBecomesTypedKeys) {
  EXPECT_EQ(CommandLineText({"IN.HEX", "OUT"}), " IN.HEX OUT");
  EXPECT_EQ(CommandLineText({}), "");

  struct Case {
    std::string_view commandLine;
    std::string_view typeAhead;
  };
  // Leading blanks go, inner and trailing ones stay, and the closing \r is added only when
  // something is left. "EXE IN" loses EXE because no blank stands before it.
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" IN.HEX OUT", "IN.HEX OUT\r"},
      {"  IN  OUT ", "IN  OUT \r"},  // extra blanks stay: each ends an entry
      {"EXE IN", "IN\r"},            // the rest of a name run straight on is dropped
      {"/X IN", "/X IN\r"},          // a slash is no file-name character
  };
  for (const Case& c : cases) EXPECT_EQ(TypeAheadFrom(c.commandLine), c.typeAhead) << c.commandLine;
}

TEST(Terminal, TypeAheadComesFirstThenTheConsole) {
  FakeConsole console(Keys("X\r"), true);
  Terminal terminal(console, TypeAheadFrom(" IN"));
  const std::vector<int> expected = {'I', 'N', kEolChar, 'X', kEolChar};
  EXPECT_EQ(ReadAll(terminal), expected);
  // A console without more input ends the run with a message.
  ASSERT_TRUE(terminal.EndReason());
  EXPECT_EQ(terminal.EndReason()->kind, ErrorKind::kFailed);
  EXPECT_EQ(terminal.EndReason()->message, "console input ended before the dialogue was done");
}

TEST(Terminal, EraseAndEscapeKeysArriveAsCodes) {
  FakeConsole console({8, 127, 27, kPause, 'a'}, true);
  Terminal terminal(console, "");
  const std::vector<int> expected = {8, 127, 27, 'a'};
  EXPECT_EQ(ReadAll(terminal), expected);
}

TEST(Terminal, CtrlCIsABreakWhereverItComesFrom) {
  for (bool fromTypeAhead : {true, false}) {
    // The literal is split after \x03 because a hex escape takes in every hex digit that follows,
    // so "\x03B" would be one character instead of Ctrl-C and B.
    FakeConsole console(fromTypeAhead ? Keys("") : Keys("A\x03" "B"), true);
    Terminal terminal(console, fromTypeAhead ? std::string("A\x03" "B") : std::string());
    const std::vector<int> expected = {'A'};
    EXPECT_EQ(ReadAll(terminal), expected);
    ASSERT_TRUE(terminal.EndReason());
    EXPECT_EQ(terminal.EndReason()->kind, ErrorKind::kBreak);
    // Once ended, no more keys.
    char key;
    EXPECT_FALSE(terminal.TermRead(key));
  }
}

TEST(Terminal, KeysWithoutACharacterArriveAsZeroAndTheirCode) {
  struct Case {
    const char* name;
    std::vector<int> bytes;
    std::vector<int> keys;
  };
  // A key without a character gives two codes, 0 first. The pause decides the unclear cases: right
  // after 27 it makes a plain Escape, so the following [ and A are ordinary keys, while in the
  // middle of a sequence it discards what was collected. A modifier as in "[1;5C" is ignored,
  // which leaves the codes of Right.
  const Case cases[] = {
      {"Up", Keys("\x1b[A"), {0, 72}},
      {"Down", Keys("\x1b[B"), {0, 80}},
      {"Right", Keys("\x1b[C"), {0, 77}},
      {"Left", Keys("\x1bOD"), {0, 75}},
      {"Home", Keys("\x1b[H"), {0, 71}},
      {"Home as ~", Keys("\x1b[1~"), {0, 71}},
      {"End", Keys("\x1bOF"), {0, 79}},
      {"PgUp", Keys("\x1b[5~"), {0, 73}},
      {"PgDn", Keys("\x1b[6~"), {0, 81}},
      {"Insert", Keys("\x1b[2~"), {0, 82}},
      {"Delete", Keys("\x1b[3~"), {0, 83}},
      {"F1", Keys("\x1bOP"), {0, 59}},
      {"F4", Keys("\x1bOS"), {0, 62}},
      {"F5", Keys("\x1b[15~"), {0, 63}},
      {"F10", Keys("\x1b[21~"), {0, 68}},
      {"F11", Keys("\x1b[23~"), {0, 133}},
      {"F12", Keys("\x1b[24~"), {0, 134}},
      {"Ctrl-Right", Keys("\x1b[1;5C"), {0, 77}},
      {"unknown, dropped whole", Keys("\x1b[99~x"), {'x'}},
      {"cut short, dropped", {27, '[', '1', kPause, 'x'}, {'x'}},
      {"Escape then a letter", {27, 'q'}, {27, 'q'}},
      {"Escape alone", {27, kPause, '[', 'A'}, {27, '[', 'A'}},
  };
  for (const Case& c : cases) {
    FakeConsole console(c.bytes, true);
    Terminal terminal(console, "");
    EXPECT_EQ(ReadAll(terminal), c.keys) << c.name;
  }
}

TEST(Terminal, APipesBytesAreTheKeysUntouched) {
  FakeConsole console(Keys("\x1b[A\n"), false);
  Terminal terminal(console, "");
  const std::vector<int> expected = {27, '[', 'A', '\n'};
  EXPECT_EQ(ReadAll(terminal), expected);
}

TEST(Terminal, ScreenShowsEraseAsBackspaceBlankBackspaceAndLineEndsAsCrLf) {
  FakeConsole console({}, true);
  Terminal terminal(console, "");
  terminal.TermWriteText("in> AB");
  terminal.TermWrite(kDeleteKey);
  terminal.TermWriteLineEnd();
  // An array with an explicit length carries the zero inside the view. A view made from a plain
  // literal would already end there, and the terminal's own stop at code 0 would go untested.
  const char text[] = {'x', 'y', '\0', 'z'};
  terminal.TermWriteText(std::string_view(text, sizeof text));  // stops at code 0
  EXPECT_EQ(console.screen, "in> AB\b \b\r\nxy");
}

}  // namespace
}  // namespace ostrel
