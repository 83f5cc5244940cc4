// Whole numbers (16-bit unsigned) to text, in bases 2 to 36.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ostrel {

// Writes `value` right-aligned in a field of `width` (cut to the array),
// padded with blanks, with upper-case letters. A field too small keeps the
// low-order digits. A terminator follows unless the array is full.
void FormatNumber(std::uint16_t value, unsigned base, std::span<char> field, std::size_t width);

}  // namespace ostrel
