// The digit scans' vector forms against their portable loops, which a
// build with OSTREL_SIMD=OFF uses alone.
#include "scans/hex_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace ostrel {
namespace {

struct Scanned {
  std::size_t digits;
  unsigned sum;
};

Scanned Scan(const std::string& text) {
  std::uint8_t sum = 0;
  const std::size_t digits = ScanDigitPairs(text.data(), text.size(), sum);
  return {digits, sum};
}

Scanned ScanOneByOne(const std::string& text) {
  std::uint8_t sum = 0;
  const std::size_t digits = ScanDigitPairsOneByOne(text.data(), text.size(), sum);
  return {digits, sum};
}

TEST(ScanDigitPairs, CountsLeadingDigitsAndSumsWholePairs) {
  struct Case {
    const char* text;
    std::size_t digits;
    unsigned sum;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"7", 1, 0},
      {"x", 0, 0},
      {"0A", 2, 0x0A},
      {"fF", 2, 0xFF},
      {"10000000", 8, 0x10},
      {"FFFF", 4, 0xFE},  // modulo 256
      {"12345", 5, 0x12 + 0x34},
      {"12:34", 2, 0x12},
      {"1\x1E", 1, 0},
      {"AbCdEf0123456789aBcDeF", 22, (0xAB + 0xCD + 0xEF + 0x01 + 0x23 + 0x45 + 0x67 + 0x89 + 0xAB +
                                      0xCD + 0xEF) & 0xFF},
      // Each neighbour of the digit ranges is no digit.
      {"0/", 1, 0}, {"0:", 1, 0}, {"0@", 1, 0}, {"0G", 1, 0}, {"0`", 1, 0}, {"0g", 1, 0},
      {"0\x10", 1, 0}, {"0\x90", 1, 0}, {"0\xC1", 1, 0}, {"0\xE1", 1, 0},
      // A group of sixteen, then more, with the record's line end in each place.
      {"1000000000112233445566778899AABBCCDDEEFFF8\x1E:10", 42, 0},
      {"0123456789ABCDEF", 16, (0x01 + 0x23 + 0x45 + 0x67 + 0x89 + 0xAB + 0xCD + 0xEF) & 0xFF},
      {"0123456789ABCDEF0", 17, (0x01 + 0x23 + 0x45 + 0x67 + 0x89 + 0xAB + 0xCD + 0xEF) & 0xFF},
      {"0123456789ABCDE ", 15, (0x01 + 0x23 + 0x45 + 0x67 + 0x89 + 0xAB + 0xCD) & 0xFF},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    SCOPED_TRACE("\"" + text + "\"");
    const Scanned vector = Scan(text);
    const Scanned portable = ScanOneByOne(text);
    EXPECT_EQ(vector.digits, c.digits);
    EXPECT_EQ(vector.sum, c.sum);
    EXPECT_EQ(portable.digits, c.digits);
    EXPECT_EQ(portable.sum, c.sum);
  }
}

// Runs of digits of every length up to several groups, each cut by any
// byte at any place, and long runs whose byte sums wrap many times.
TEST(ScanDigitPairs, VectorFormAgreesWithPortableLoop) {
  std::mt19937 random(7);
  const std::string digits = "0123456789ABCDEFabcdef";
  for (int round = 0; round < 20000; ++round) {
    const std::size_t length = random() % 120;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += digits[random() % digits.size()];
    if (length > 0 && random() % 4 != 0) text[random() % length] = static_cast<char>(random() % 256);
    const Scanned vector = Scan(text);
    const Scanned portable = ScanOneByOne(text);
    ASSERT_EQ(vector.digits, portable.digits) << text;
    ASSERT_EQ(vector.sum, portable.sum) << text;
  }
  const std::string longRun(600, 'F');
  EXPECT_EQ(Scan(longRun).digits, 600u);
  EXPECT_EQ(Scan(longRun).sum, ScanOneByOne(longRun).sum);
  EXPECT_EQ(Scan(longRun).sum, (300u * 0xFF) & 0xFF);
}

}  // namespace
}  // namespace ostrel
