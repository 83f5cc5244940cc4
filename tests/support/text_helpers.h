// Helpers shared by the tests: texts written with '\n' for the console's
// line-end character, and an S-record checksum computed independently.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The lines as a file holds them, each ended by LF.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

// The inverse of Eol, for readable failure messages.
inline std::string Visible(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == kEolChar) c = '\n';
  }
  return out;
}

// The text with each LF as CR LF, as a disk file stores it.
inline std::string WithDiskLineEnds(std::string_view text) {
  std::string disk;
  for (char ch : text) {
    if (ch == '\n') {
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

// What a finished output ends with: its end record, a line end, the end mark.
inline bool LooksFinished(const std::string& bytes) {
  if (bytes.size() < 3 || bytes.substr(bytes.size() - 3) != "\r\n\x1A") return false;
  const std::size_t lineStart = bytes.rfind("\r\n", bytes.size() - 4);
  const std::string last = bytes.substr(lineStart == std::string::npos ? 0 : lineStart + 2);
  return last.size() > 2 && last[0] == 'S' && last[1] >= '7' && last[1] <= '9';
}

}  // namespace ostrel::testing
