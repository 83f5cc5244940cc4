#include "console/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_console.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

using testing::FakeConsole;
using testing::kPause;

std::vector<int> Keys(std::string_view text) { return {text.begin(), text.end()}; }
// The keys as the terminal delivers them: a carriage return as EolChar.
std::vector<int> Delivered(std::string_view text) {
  std::vector<int> keys = Keys(text);
  std::replace(keys.begin(), keys.end(), int{'\r'}, int{kEolChar});
  return keys;
}

// Every key the terminal delivers until it ends, as codes, and the error
// that ended it in `ending` when given.
std::vector<int> ReadAll(Terminal& terminal, Error* ending = nullptr) {
  std::vector<int> keys;
  for (;;) {
    const Result<char> key = terminal.TermRead();
    if (!key) {
      if (ending != nullptr) *ending = key.error();
      return keys;
    }
    keys.push_back(static_cast<unsigned char>(*key));
  }
}

// The next key, which must be there.
char NextKey(Terminal& terminal) {
  const Result<char> key = terminal.TermRead();
  EXPECT_TRUE(key);
  return key ? *key : '\0';
}

// Read as keys, the words are typed one after the other, each but the last
// followed by a blank, the last one by a carriage return.
TEST(TypeAhead, TheCommandLineBecomesTypedKeys) {
  struct Case {
    std::vector<std::string> words;
    std::string_view keys;
  };
  const Case cases[] = {
      {{}, ""},
      {{""}, ""},  // nothing but blanks
      {{"IN.HEX", "OUT"}, "IN.HEX OUT\r"},
      {{"", "IN", "", "OUT", ""}, "IN  OUT \r"},  // empty words after the first stay answers
      {{"MY FILE"}, "MY FILE\r"},
  };
  for (const Case& c : cases) {
    FakeConsole console({}, true);
    Terminal terminal(console, c.words);
    EXPECT_EQ(ReadAll(terminal), Delivered(c.keys)) << c.keys;
  }
}

// Where a word starts, it may be taken whole; its keys are then skipped,
// and the key after it comes next.
TEST(TypeAhead, AWordIsTakenWholeWhereItStarts) {
  FakeConsole console(Keys("X"), true);
  Terminal terminal(console, {"MY FILE", "", "OUT"});
  EXPECT_EQ(terminal.TakeTypedAheadWord(), std::optional<std::string>("MY FILE"));
  EXPECT_TRUE(terminal.LastKeyTypedAhead());
  EXPECT_EQ(terminal.TakeTypedAheadWord(), std::nullopt);  // at the blank after it
  EXPECT_EQ(NextKey(terminal), ' ');
  EXPECT_EQ(terminal.TakeTypedAheadWord(), std::nullopt);  // an empty word is its blank alone
  EXPECT_EQ(NextKey(terminal), ' ');
  EXPECT_EQ(NextKey(terminal), 'O');
  EXPECT_EQ(terminal.TakeTypedAheadWord(), std::nullopt);  // within a word
  EXPECT_EQ(ReadAll(terminal), Delivered("UT\rX"));
  // The console's keys are never words.
  EXPECT_EQ(terminal.TakeTypedAheadWord(), std::nullopt);
}

TEST(Terminal, TypeAheadComesFirstThenTheConsole) {
  FakeConsole console(Keys("X\r"), true);
  Terminal terminal(console, {"IN"});
  const std::vector<int> expected = {'I', 'N', kEolChar, 'X', kEolChar};
  Error ending;
  EXPECT_EQ(ReadAll(terminal, &ending), expected);
  // A console without more input ends the run with a message.
  EXPECT_EQ(ending.kind, ErrorKind::kFailed);
  EXPECT_EQ(ending.message, "console input ended before the dialogue was done");
}

TEST(Terminal, EraseAndEscapeKeysArriveAsCodes) {
  FakeConsole console({8, 127, 27, kPause, 'a'}, true);
  Terminal terminal(console, {});
  const std::vector<int> expected = {8, 127, 27, 'a'};
  EXPECT_EQ(ReadAll(terminal), expected);
}

TEST(Terminal, CtrlCIsABreakWhereverItComesFrom) {
  for (bool fromTypeAhead : {true, false}) {
    FakeConsole console(fromTypeAhead ? Keys("") : Keys("A\x03" "B"), true);
    Terminal terminal(console, fromTypeAhead ? std::vector<std::string>{"A\x03" "B"}
                                             : std::vector<std::string>{});
    const std::vector<int> expected = {'A'};
    Error ending;
    EXPECT_EQ(ReadAll(terminal, &ending), expected);
    EXPECT_EQ(ending.kind, ErrorKind::kBreak);
    // Once ended, no more keys: the same end again.
    const Result<char> again = terminal.TermRead();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, ErrorKind::kBreak);
  }
}

TEST(Terminal, KeysWithoutACharacterArriveAsZeroAndTheirCode) {
  struct Case {
    const char* name;
    std::vector<int> bytes;
    std::vector<int> keys;
  };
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
    Terminal terminal(console, {});
    EXPECT_EQ(ReadAll(terminal), c.keys) << c.name;
  }
}

TEST(Terminal, APipesBytesAreTheKeysUntouched) {
  FakeConsole console(Keys("\x1b[A\n"), false);
  Terminal terminal(console, {});
  const std::vector<int> expected = {27, '[', 'A', '\n'};
  EXPECT_EQ(ReadAll(terminal), expected);
}

TEST(Terminal, ScreenShowsEraseAsBackspaceBlankBackspaceAndLineEndsAsCrLf) {
  FakeConsole console({}, true);
  Terminal terminal(console, {});
  terminal.TermWriteText("in> AB");
  terminal.TermWrite(kDeleteKey);
  terminal.TermWriteLineEnd();
  EXPECT_EQ(console.screen, "in> AB\b \b\r\n");
}

}  // namespace
}  // namespace ostrel
