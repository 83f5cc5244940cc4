/*
 * Splits digits off low end first into a local buffer, then copies them in reverse behind the
 * blanks.
 */
#include "text/number_conversion.h"

#include <algorithm>

namespace ostrel {

void FormatNumber(std::uint16_t value, unsigned base, std::span<char> field, std::size_t width) {
  const std::size_t capacity = field.size();
  if (capacity == 0) return;
  if (base < 2 || base > 36) {
    field[0] = '\0';
    return;
  }

  // Base 2 needs the most digits: 16 for a 16-bit value.
  char digits[16];
  std::size_t count = 0;
  unsigned rest = value;
  // Runs once even for 0, which gives "0".
  do {
    const unsigned digit = rest % base;
    digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    rest /= base;
  } while (rest != 0);

  width = std::min(width, capacity);
  // 12345 in base 10 with a field of 3 leaves "345", unterminated.
  const std::size_t shown = std::min(count, capacity);
  // Unsigned, so the subtraction would wrap for a width below the digit count; such a width cuts
  // no digits.
  const std::size_t blanks = width > shown ? width - shown : 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < blanks; ++i) field[at++] = ' ';
  // digits[] holds the low-order digit first.
  for (std::size_t i = shown; i > 0; --i) field[at++] = digits[i - 1];
  if (at < capacity) field[at] = '\0';
}

}  // namespace ostrel
