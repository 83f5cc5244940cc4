// Whole numbers (16-bit unsigned) to text and back, in bases 2 to 36.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ostrel {

// Reads a number from `text`: blanks, an optional "+", blanks, then digits up
// to the terminator or the end of the array. Letters of either case are
// digits. `ok` tells whether the whole text was one number that fits in 16
// bits; on failure `value` holds what was read so far (unchanged when no
// digit was reached, 0 when the first character was no digit).
void ParseNumber(std::span<const char> text, unsigned base, std::uint16_t& value, bool& ok);

// Writes `value` right-aligned in a field of `width` (cut to the array),
// padded with blanks, with upper-case letters. A field too small keeps the
// low-order digits. A terminator follows unless the array is full.
void FormatNumber(std::uint16_t value, unsigned base, std::span<char> field, std::size_t width);

}  // namespace ostrel
