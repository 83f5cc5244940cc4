// The terminal: keys one at a time, with the words of the command line
// delivered first as if typed; characters to the screen at once.
#pragma once

#include <string>
#include <string_view>

#include "platform/console_device.h"

namespace ostrel {

inline constexpr char kEscapeKey = 27;
inline constexpr char kDeleteKey = 127;
inline constexpr char kBackspaceKey = 8;

// The text after the program's name: each argument behind one blank.
std::string CommandLineText(int argc, const char* const* argv);

// The keys that the command line types: its words, as written, then a
// carriage return. Empty when it holds nothing but blanks.
std::string TypeAheadFrom(std::string_view commandLine);

class Terminal {
 public:
  Terminal(platform::ConsoleDevice& console, std::string typeAhead);

  // The next key, Enter as EolChar. False once the console has no more input.
  bool TermRead(char& key);
  void TermWrite(char ch);
  void TermWriteText(std::string_view text);
  void TermWriteLineEnd();

 private:
  platform::ConsoleDevice& console_;
  std::string typeAhead_;
  std::size_t typeAheadAt_ = 0;
};

}  // namespace ostrel
