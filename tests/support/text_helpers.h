// Helpers shared by the tests: texts written with '\n' for the program's
// line-end character, and an S-record checksum computed independently.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/line_end.h"

namespace ostrel::testing {

// "a\nb" as the program holds it: each '\n' becomes EolChar.
inline std::string Eol(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\n') c = kEolChar;
  }
  return out;
}

// The inverse, for readable failure messages.
inline std::string Visible(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == kEolChar) c = '\n';
  }
  return out;
}

// The text with each EolChar as CR LF, as a disk file stores it.
inline std::string WithDiskLineEnds(std::string_view text) {
  std::string disk;
  for (char ch : text) {
    if (ch == kEolChar) {
      disk += "\r\n";
    } else {
      disk += ch;
    }
  }
  return disk;
}

inline unsigned HexByte(std::string_view text, std::size_t at) {
  return static_cast<unsigned>(std::stoul(std::string(text.substr(at, 2)), nullptr, 16));
}

// True when the S-record's count matches its length and its checksum makes
// the ones' complement of the sum of count, address and data.
inline bool SRecordIsValid(std::string_view record) {
  if (record.size() < 4 || record[0] != 'S') return false;
  const unsigned count = HexByte(record, 2);
  if (record.size() != 4 + 2 * std::size_t{count}) return false;
  unsigned sum = 0;
  for (std::size_t at = 2; at + 2 < record.size(); at += 2) sum += HexByte(record, at);
  return HexByte(record, record.size() - 2) == (~sum & 0xFF);
}

}  // namespace ostrel::testing
