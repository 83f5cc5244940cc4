// The line ends of the console and of a file's text.
#pragma once

#include <cstddef>
#include <string_view>

namespace ostrel {

// The console's line end: Enter arrives as it.
inline constexpr char kEolChar = 0x1E;

// Ends the text of a file; a finished output ends with it.
inline constexpr char kEndMark = 0x1A;

inline constexpr char kCarriageReturn = 0x0D;
inline constexpr char kLineFeed = 0x0A;

// CR LF, a lone CR and a lone LF each end a line.
inline bool IsLineEnd(char byte) { return byte == kCarriageReturn || byte == kLineFeed; }

inline std::size_t AfterLineEnd(std::string_view text, std::size_t at) {
  return at + (text[at] == kCarriageReturn && at + 1 < text.size() && text[at + 1] == kLineFeed
                   ? 2
                   : 1);
}

}  // namespace ostrel
