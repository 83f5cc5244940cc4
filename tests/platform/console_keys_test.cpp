// A Windows console's key events as the dialogue's keys, on every host.
#include "platform/console_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::platform {
namespace {

struct KeysCase {
  const char* what;
  std::vector<KeyEvent> events;
  std::string codes;  // what they deliver together
};

// A key down with a character; the key code plays no part then.
KeyEvent Char(char16_t ch) { return {true, 1, 0x41, 0x1E, ch}; }

TEST(ConsoleKeys, KeyEventsBecomeTheDialoguesCodes) {
  const KeysCase cases[] = {
      {"a letter", {Char(u'A')}, "A"},
      {"a key released", {{false, 1, 0x41, 0x1E, u'A'}}, ""},
      {"held down", {{true, 3, 0x41, 0x1E, u'x'}}, "xxx"},
      {"Shift alone", {{true, 1, 0x10, 0x2A, 0}}, ""},
      {"Up", {{true, 1, 0x26, 72, 0}}, std::string("\0H", 2)},
      {"F11", {{true, 1, 0x7A, 87, 0}}, std::string("\0\x85", 2)},
      {"Escape without a character, as wine gives it", {{true, 1, 0x1B, 1, 0}}, "\x1b"},
      {"Ctrl-C", {{true, 1, 0x43, 0x2E, 3}}, "\x03"},
      // Ctrl-Break as a key event is a break, as its control event is.
      {"Ctrl-Break", {{true, 1, 0x03, 0x46, 0}}, "\x03"},
      {"Ctrl-Break released", {{false, 1, 0x03, 0x46, 0}}, ""},
      {"Alt and digits, with the release of Alt", {{false, 1, 0x12, 0x38, u'\u00e9'}}, "\xc3\xa9"},
      // Characters as typed, in UTF-8, whatever the console's code page.
      {"O with macron", {Char(u'\u014c'), Char(u'K')}, "\xc5\x8c" "K"},
      {"Cyrillic", {Char(u'\u0416')}, "\xd0\x96"},
      {"CJK", {Char(u'\u6587')}, "\xe6\x96\x87"},
      {"beyond the BMP, in two halves", {Char(u'\xd83d'), Char(u'\xde00')}, "\xf0\x9f\x98\x80"},
      {"half a character", {Char(u'\xde00'), Char(u'B')}, "B"},
  };
  for (const KeysCase& c : cases) {
    ConsoleKeys keys;
    std::string codes;
    for (const KeyEvent& event : c.events) codes += keys.Codes(event);
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

}  // namespace
}  // namespace ostrel::platform
