#include "text/number_conversion.h"

#include <algorithm>

namespace ostrel {
namespace {

constexpr unsigned kMinBase = 2;
constexpr unsigned kMaxBase = 36;
constexpr unsigned kNoDigit = 255;

// ASCII only: codes from 128 up are never letters, whatever the locale says.
unsigned DigitValue(char ch) {
  const auto code = static_cast<unsigned char>(ch);
  if (code >= '0' && code <= '9') return code - '0';
  if (code >= 'A' && code <= 'Z') return code - 'A' + 10;
  if (code >= 'a' && code <= 'z') return code - 'a' + 10;
  return kNoDigit;
}

}  // namespace

void ParseNumber(std::span<const char> text, unsigned base, std::uint16_t& value, bool& ok) {
  ok = false;
  // A base without meaningful digits reads nothing.
  if (base < kMinBase || base > kMaxBase) return;

  const std::size_t end = text.size();
  std::size_t at = 0;
  while (at < end && text[at] == ' ') ++at;
  if (at == end) return;
  if (text[at] == '+') ++at;
  while (at < end && text[at] == ' ') ++at;
  if (at == end) return;

  constexpr unsigned kMax = 0xFFFF;
  unsigned number = 0;
  value = 0;
  for (;;) {
    const unsigned digit = DigitValue(text[at]);
    if (digit >= base) return;
    // At most 65535 x 36 + 35: no overflow in an unsigned int.
    const unsigned next = number * base + digit;
    if (next > kMax) return;
    number = next;
    value = static_cast<std::uint16_t>(number);
    ++at;
    if (at == end || text[at] == '\0') {
      ok = true;
      return;
    }
  }
}

void FormatNumber(std::uint16_t value, unsigned base, std::span<char> field, std::size_t width) {
  const std::size_t capacity = field.size();
  if (capacity == 0) return;
  if (base < kMinBase || base > kMaxBase) {
    field[0] = '\0';
    return;
  }

  // Base 2 needs the most digits: 16 for a 16-bit value.
  char digits[16];
  std::size_t count = 0;
  unsigned rest = value;
  do {
    const unsigned digit = rest % base;
    digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    rest /= base;
  } while (rest != 0);

  width = std::min(width, capacity);
  const std::size_t shown = std::min(count, capacity);
  const std::size_t blanks = width > shown ? width - shown : 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < blanks; ++i) field[at++] = ' ';
  // digits[] holds the low-order digit first.
  for (std::size_t i = shown; i > 0; --i) field[at++] = digits[i - 1];
  if (at < capacity) field[at] = '\0';
}

}  // namespace ostrel
