// Reading and writing whole texts through the file operations, and
// readable names for outcomes in failure messages.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace ostrel {

inline void PrintTo(FileResult result, std::ostream* out) {
  static constexpr const char* kNames[] = {"resOk",        "resFailed",       "resWrongState",
                                           "resBadMedium", "resTooManyFiles", "resDeviceError"};
  *out << (result < std::size(kNames) ? kNames[result] : "FileResult(?)");
}

namespace testing {

// Every character up to the end of the text; a character with code 0 that
// comes with eof false is part of it, the one at the end is not.
inline std::string ReadToEnd(FileRec& f) {
  std::string text;
  for (;;) {
    char ch = 'x';
    FileReadChar(f, ch);
    if (f.eof) return ch == '\0' ? text : text + "<end without code 0>";
    text += ch;
  }
}

inline void WriteAll(FileRec& f, std::string_view text) {
  for (char ch : text) FileWriteChar(f, ch);
}

}  // namespace testing
}  // namespace ostrel
