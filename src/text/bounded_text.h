// Bounded texts: a character array of fixed capacity whose text ends at the
// first character with code 0, or fills the whole array when there is none.
// The operations never fail; positions and counts past the text or the array
// are cut back or ignored, and characters that do not fit are dropped.
#pragma once

#include <cstddef>
#include <span>

namespace ostrel {

// The position of the first character with code 0; the capacity when there is none.
std::size_t TextLength(std::span<const char> text);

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
