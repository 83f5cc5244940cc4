// Bounded texts: a character array of fixed capacity whose text ends at the
// first character with code 0, or fills the whole array when there is none.
// The operations never fail; positions and counts past the text or the array
// are cut back or ignored, and characters that do not fit are dropped.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>

namespace ostrel {

// The position of the first character with code 0; the capacity when there is none.
inline std::size_t TextLength(std::span<const char> text) {
  // Texts of a few characters, like a record's head, are scanned in place;
  // a library call costs more than the scan.
  if (text.size() <= 16) {
    std::size_t length = 0;
    while (length < text.size() && text[length] != '\0') ++length;
    return length;
  }
  const void* end = std::memchr(text.data(), 0, text.size());
  return end ? static_cast<std::size_t>(static_cast<const char*>(end) - text.data())
             : text.size();
}

// Inserts the text of `source` at `index` (cut back to the end of the text).
// `source` may lie inside `text`: it is read as it stood before the insert.
// Characters pushed past the end of the array are lost, the text's own first.
void InsertText(std::span<const char> source, std::span<char> text, std::size_t index);

// Deletes `count` characters at `index`. Positions after the new terminator
// keep their old contents.
void DeleteText(std::span<char> text, std::size_t index, std::size_t count);

// Cuts or lengthens the text to `length` by moving its terminator. The old
// terminator's place receives a copy of the character before it, so a
// lengthened text runs over whatever follows.
void SetTextLength(std::span<char> text, std::size_t length);

}  // namespace ostrel
