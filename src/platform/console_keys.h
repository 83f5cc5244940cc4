// A Windows console's key events as the dialogue's keys. Pure, so that
// every host's tests run it.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::platform {

// What the dialogue needs of a KEY_EVENT_RECORD.
struct KeyEvent {
  bool down = true;
  std::uint16_t repeat = 1;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t character = 0;  // the UnicodeChar: one UTF-16 unit, 0 for none
};

// Keys that only change other keys; they deliver nothing of their own.
bool IsModifierKey(std::uint16_t virtualKey);

class ConsoleKeys {
 public:
  // A character as its UTF-8 bytes, a cursor or function key as code 0
  // and its PC scan code, Ctrl-Break as Ctrl-C's 3. A character beyond
  // U+FFFF comes in two events, delivered with the second.
  std::string Codes(const KeyEvent& key);

 private:
  char16_t highSurrogate_ = 0;
};

}  // namespace ostrel::platform
