/*
 * Edits text in place within a fixed array, measuring it afresh on each call, so no length is
 * stored.
 */
#include "text/bounded_text.h"

#include <algorithm>
#include <cstring>

namespace ostrel {

void InsertText(std::span<const char> source, std::span<char> text, std::size_t index) {
  std::size_t n = TextLength(source);
  if (n == 0) return;
  const std::size_t capacity = text.size();
  const std::size_t length = TextLength(text);
  index = std::min(index, length);

  // The move below leaves the old terminator behind, so the new one is written here; a text that
  // fills the array has none.
  if (length + n <= capacity - 1) text[length + n] = '\0';
  n = std::min(n, capacity - index);
  // Only the characters that still fit behind the inserted ones move.
  std::size_t moved = length - index;
  // With capacity 8, length 6, index 2 and n 4, only two of the four tail characters move.
  if (length > capacity - n) moved = capacity - index - n;
  std::memmove(text.data() + index + n, text.data() + index, moved);
  std::memcpy(text.data() + index, source.data(), n);
}

void DeleteText(std::span<char> text, std::size_t index, std::size_t count) {
  const std::size_t length = TextLength(text);
  if (count == 0 || index >= length) return;
  // Subtracting here keeps a huge count from overflowing index + count.
  if (count >= length - index) {
    text[index] = '\0';
    return;
  }
  std::memmove(text.data() + index, text.data() + index + count, length - index - count);
  text[length - count] = '\0';
}

}  // namespace ostrel
