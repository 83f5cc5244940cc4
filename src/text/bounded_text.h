// Bounded texts: a fixed array whose text ends at its first character with
// code 0, or fills it. The operations never fail: what does not fit is
// dropped, and positions past the text are cut back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>

namespace ostrel {

// The position of the first character with code 0; the capacity when there is none.
inline std::size_t TextLength(std::span<const char> text) {
  // A record's head is scanned in place: the library call costs more.
  if (text.size() <= 16) {
    std::size_t length = 0;
    while (length < text.size() && text[length] != '\0') ++length;
    return length;
  }
  const void* end = std::memchr(text.data(), 0, text.size());
  return end ? static_cast<std::size_t>(static_cast<const char*>(end) - text.data())
             : text.size();
}

// Inserts the text of `source`, which lies outside `text`, at `index`.
// What is pushed past the array's end is lost, the text's own first.
inline void InsertText(std::span<const char> source, std::span<char> text, std::size_t index) {
  std::size_t n = TextLength(source);
  if (n == 0) return;
  const std::size_t capacity = text.size();
  const std::size_t length = TextLength(text);
  index = std::min(index, length);
  if (length + n <= capacity - 1) text[length + n] = '\0';
  n = std::min(n, capacity - index);
  // Only the characters that still fit behind the inserted ones move.
  std::size_t moved = length - index;
  if (length > capacity - n) moved = capacity - index - n;
  std::memmove(text.data() + index + n, text.data() + index, moved);
  std::memcpy(text.data() + index, source.data(), n);
}

// Deletes `count` characters at `index`; what follows the new terminator
// stays as it was.
inline void DeleteText(std::span<char> text, std::size_t index, std::size_t count) {
  const std::size_t length = TextLength(text);
  if (count == 0 || index >= length) return;
  if (count >= length - index) {
    text[index] = '\0';
    return;
  }
  std::memmove(text.data() + index, text.data() + index + count, length - index - count);
  text[length - count] = '\0';
}

}  // namespace ostrel
