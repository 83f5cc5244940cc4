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

// What the value holds before each parse; expected when nothing is read.
constexpr std::uint16_t kUnchanged = 0xBEEF;

struct ParseCase {
  std::string_view field;
  unsigned base;
  std::uint16_t value;
  bool ok;
};

void ExpectParses(const ParseCase& c) {
  SCOPED_TRACE(::testing::Message() << "\"" << c.field << "\" in base " << c.base);
  const std::vector<char> field = Field(c.field);
  std::uint16_t value = kUnchanged;
  bool ok = !c.ok;
  ParseNumber(field, c.base, value, ok);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(ok, c.ok);
}

TEST(ParseNumber, TwoCharacterHexField) {
  const ParseCase cases[] = {
      {"1B", 16, 27, true},
      {"1b", 16, 27, true},
      {"FF", 16, 255, true},
      {" 5", 16, 5, true},
      {"5~", 16, 5, true},
      {"+5", 16, 5, true},
      {"5 ", 16, 5, false},  // a trailing blank is not part of the number
      {"1G", 16, 1, false},
      {"G1", 16, 0, false},
      {"-5", 16, 0, false},  // no sign but "+"
      {"~1", 16, 0, false},
      {"  ", 16, kUnchanged, false},
      {"+ ", 16, kUnchanged, false},
  };
  for (const ParseCase& c : cases) ExpectParses(c);
}

TEST(ParseNumber, OtherBasesAndLengths) {
  const ParseCase cases[] = {
      {"65535", 10, 65535, true},
      {"65536", 10, 6553, false},  // overflow at the last digit
      {"99999", 10, 9999, false},
      {"FFFF", 16, 65535, true},
      {"10000", 16, 4096, false},
      {"zz", 36, 1295, true},
      {"Zz", 36, 1295, true},
      {"12", 2, 1, false},
      {"  +  7", 10, 7, true},
      {"12~x", 10, 12, true},    // the terminator ends the digits
      {"~~~~", 10, 0, false},    // empty text
      {"    ", 10, kUnchanged, false},
      {"++5", 10, 0, false},
      {"\xC1", 36, 0, false},    // codes from 128 up are never letters
      {"1\xE1", 36, 1, false},
  };
  for (const ParseCase& c : cases) ExpectParses(c);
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

TEST(FormatNumber, ReadsBackThroughParseNumber) {
  // Every byte written into the two-character field reads back unchanged.
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    std::vector<char> field = Field("??");
    FormatNumber(static_cast<std::uint16_t>(byte), 16, field, 2);
    std::uint16_t value = kUnchanged;
    bool ok = false;
    ParseNumber(field, 16, value, ok);
    EXPECT_TRUE(ok) << Picture(field);
    EXPECT_EQ(value, byte) << Picture(field);
  }
}

}  // namespace
}  // namespace ostrel
