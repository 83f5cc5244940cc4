// The digit scans' vector forms against their portable loops, which a
// build with OSTREL_SIMD=OFF uses alone.
#include "scans/hex_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {
namespace {

struct Scanned {
  std::size_t digits;
  unsigned sum;
};

using ScanForm = std::size_t (*)(const char*, std::size_t, std::uint8_t&);

// ScanDigitPairs and each form of it that this build and processor have.
std::vector<std::pair<const char*, ScanForm>> ScanForms() {
  std::vector<std::pair<const char*, ScanForm>> forms = {{"chosen", ScanDigitPairs}};
#if OSTREL_SSE2
  forms.emplace_back("SSE2", ScanDigitPairsSse2);
#endif
#if OSTREL_AVX2
  if (kHaveAvx2) forms.emplace_back("AVX2", ScanDigitPairsAvx2);
#endif
  return forms;
}

Scanned Scan(ScanForm form, const std::string& text) {
  std::uint8_t sum = 0;
  const std::size_t digits = form(text.data(), text.size(), sum);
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
    const Scanned portable = ScanOneByOne(text);
    EXPECT_EQ(portable.digits, c.digits);
    EXPECT_EQ(portable.sum, c.sum);
    for (const auto& [name, form] : ScanForms()) {
      const Scanned scanned = Scan(form, text);
      EXPECT_EQ(scanned.digits, c.digits) << name;
      EXPECT_EQ(scanned.sum, c.sum) << name;
    }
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
    const Scanned portable = ScanOneByOne(text);
    for (const auto& [name, form] : ScanForms()) {
      const Scanned scanned = Scan(form, text);
      ASSERT_EQ(scanned.digits, portable.digits) << name << ": " << text;
      ASSERT_EQ(scanned.sum, portable.sum) << name << ": " << text;
    }
  }
  const std::string longRun(600, 'F');
  EXPECT_EQ(ScanOneByOne(longRun).digits, 600u);
  EXPECT_EQ(ScanOneByOne(longRun).sum, (300u * 0xFF) & 0xFF);
  for (const auto& [name, form] : ScanForms()) {
    EXPECT_EQ(Scan(form, longRun).digits, 600u) << name;
    EXPECT_EQ(Scan(form, longRun).sum, (300u * 0xFF) & 0xFF) << name;
  }
}

// Each form reads nothing past the run it is given: a run at the very end
// of an allocation, which the address sanitizer watches.
TEST(ScanDigitPairs, ReadsNothingPastTheRun) {
  for (std::size_t length = 0; length < 100; ++length) {
    const std::unique_ptr<char[]> run(new char[length]);
    for (std::size_t i = 0; i < length; ++i) run[i] = "0123456789abcdef"[i % 16];
    for (const auto& [name, form] : ScanForms()) {
      std::uint8_t sum = 0;
      EXPECT_EQ(form(run.get(), length, sum), length) << name;
    }
  }
}

}  // namespace
}  // namespace ostrel
