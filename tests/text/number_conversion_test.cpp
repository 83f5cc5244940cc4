#include "text/number_conversion.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {
namespace {

// Fields are written as pictures of every position, '~' standing for code 0;
// the array is exactly as long as the picture, so a picture without '~'
// is a field filled without a terminator.
constexpr char kZeroMark = '~';

std::vector<char> Field(std::string_view picture) {
  std::vector<char> out(picture.begin(), picture.end());
  for (char& c : out) {
    if (c == kZeroMark) c = '\0';
  }
  return out;
}

std::string Picture(const std::vector<char>& field) {
  std::string out(field.begin(), field.end());
  for (char& c : out) {
    if (c == '\0') c = kZeroMark;
  }
  return out;
}

struct FormatCase {
  std::uint16_t value;
  unsigned base;
  std::size_t width;
  std::string_view before;
  std::string_view after;
};

TEST(FormatNumber, RightAlignedInField) {
  const FormatCase cases[] = {
      // Two-character hex field, width 2: always full, no terminator.
      {0, 16, 2, "??", " 0"},
      {5, 16, 2, "??", " 5"},
      {27, 16, 2, "??", "1B"},
      {255, 16, 2, "??", "FF"},
      {256, 16, 2, "??", "00"},  // only the low-order digits fit
      {258, 16, 2, "??", "02"},
      {499, 16, 2, "??", "F3"},
      // Four-character field: a terminator follows unless the field is full;
      // positions after it keep their contents.
      {5, 16, 1, "wxyz", "5~yz"},
      {499, 16, 0, "wxyz", "1F3~"},
      {5, 16, 6, "wxyz", "   5"},  // width cut to the field
      {0xABCD, 16, 4, "wxyz", "ABCD"},
      {65535, 10, 0, "wxyz", "5535"},
      {1295, 36, 3, "wxyz", " ZZ~"},
      {65535, 2, 0, "??????????????????", "1111111111111111~?"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " in base " << c.base << ", width "
                                      << c.width << ", field " << c.before);
    std::vector<char> field = Field(c.before);
    FormatNumber(c.value, c.base, field, c.width);
    EXPECT_EQ(Picture(field), c.after);
  }
}

TEST(FormatNumber, EveryByteInTheTwoCharacterField) {
  // Each byte written into the two-character field: its digits, a blank
  // before a single one.
  const std::string_view digits = "0123456789ABCDEF";
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    std::vector<char> field = Field("??");
    FormatNumber(static_cast<std::uint16_t>(byte), 16, field, 2);
    const std::string expected = {byte < 16 ? ' ' : digits[byte >> 4], digits[byte & 15]};
    EXPECT_EQ(Picture(field), expected) << byte;
  }
}

}  // namespace
}  // namespace ostrel
