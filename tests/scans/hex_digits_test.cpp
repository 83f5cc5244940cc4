// The digit sums' vector forms against their portable loop, which a build
// with OSTREL_SIMD=OFF uses alone.
#include "scans/hex_digits.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {
namespace {

struct Summed {
  bool digits;  // every character was a hexadecimal digit
  unsigned sum;
};

using SumForm = bool (*)(const char*, std::size_t, unsigned&);

// SumDigitPairs and each form of it that this build and processor have.
std::vector<std::pair<const char*, SumForm>> SumForms() {
  std::vector<std::pair<const char*, SumForm>> forms = {{"chosen", SumDigitPairs}};
#if OSTREL_AVX2
  if (kHaveAvx2) forms.emplace_back("AVX2", SumDigitPairsAvx2);
#endif
  return forms;
}

Summed Sum(SumForm form, const std::string& text) {
  unsigned sum = 0;
  const bool digits = form(text.data(), text.size(), sum);
  return {digits, sum & 0xFF};
}

Summed SumOneByOne(const std::string& text) { return Sum(SumDigitPairsOneByOne, text); }

TEST(SumDigitPairs, ChecksDigitsAndSumsPairs) {
  struct Case {
    const char* text;
    bool digits;
    unsigned sum;  // when they are all digits
  };
  const Case cases[] = {
      {"", true, 0},
      {"0A", true, 0x0A},
      {"fF", true, 0xFF},
      {"10000000", true, 0x10},
      {"FFFF", true, 0xFE},  // modulo 256
      {"12:4", false, 0},
      {"1\x1E", false, 0},
      {"AbCdEf0123456789aBcDeF", true, (0xAB + 0xCD + 0xEF + 0x01 + 0x23 + 0x45 + 0x67 + 0x89 +
                                        0xAB + 0xCD + 0xEF) & 0xFF},
      // Each neighbour of the digit ranges is no digit.
      {"0/", false, 0}, {"0:", false, 0}, {"0@", false, 0}, {"0G", false, 0}, {"0`", false, 0},
      {"0g", false, 0}, {"0\x10", false, 0}, {"0\x90", false, 0}, {"0\xC1", false, 0},
      {"0\xE1", false, 0},
      // A 16-byte record's digits, and with a fault in its last group.
      {"1000000000112233445566778899AABBCCDDEEFFF8", true, 0},
      {"1000000000112233445566778899AABBCCDDEEFFF ", false, 0},
      {"0123456789ABCDEF", true, (0x01 + 0x23 + 0x45 + 0x67 + 0x89 + 0xAB + 0xCD + 0xEF) & 0xFF},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    SCOPED_TRACE("\"" + text + "\"");
    const Summed portable = SumOneByOne(text);
    EXPECT_EQ(portable.digits, c.digits);
    if (c.digits) {
      EXPECT_EQ(portable.sum, c.sum);
    }
    for (const auto& [name, form] : SumForms()) {
      const Summed summed = Sum(form, text);
      EXPECT_EQ(summed.digits, c.digits) << name;
      if (c.digits) {
        EXPECT_EQ(summed.sum, c.sum) << name;
      }
    }
  }
}

// Runs of pairs of every length up to several groups, some with any byte
// at any place, and long runs whose byte sums wrap many times.
TEST(SumDigitPairs, VectorFormsAgreeWithPortableLoop) {
  std::mt19937 random(7);
  const std::string digits = "0123456789ABCDEFabcdef";
  for (int round = 0; round < 20000; ++round) {
    const std::size_t length = 2 * (random() % 70);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += digits[random() % digits.size()];
    if (length > 0 && random() % 4 != 0) text[random() % length] = static_cast<char>(random() % 256);
    const Summed portable = SumOneByOne(text);
    for (const auto& [name, form] : SumForms()) {
      const Summed summed = Sum(form, text);
      ASSERT_EQ(summed.digits, portable.digits) << name << ": " << text;
      if (portable.digits) {
        ASSERT_EQ(summed.sum, portable.sum) << name << ": " << text;
      }
    }
  }
  // Every byte at every place of two groups.
  for (std::size_t at = 0; at < 64; ++at) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      std::string text(64, 'a');
      text[at] = static_cast<char>(byte);
      const Summed portable = SumOneByOne(text);
      for (const auto& [name, form] : SumForms()) {
        const Summed summed = Sum(form, text);
        ASSERT_EQ(summed.digits, portable.digits) << name << ": " << byte << " at " << at;
        if (portable.digits) {
          ASSERT_EQ(summed.sum, portable.sum) << name << ": " << byte;
        }
      }
    }
  }
  const std::string longRun(600, 'F');
  for (const auto& [name, form] : SumForms()) {
    EXPECT_TRUE(Sum(form, longRun).digits) << name;
    EXPECT_EQ(Sum(form, longRun).sum, (300u * 0xFF) & 0xFF) << name;
  }
}

// Each form reads nothing outside the run it is given: a run at the very
// end of an allocation, which the address sanitizer watches.
TEST(SumDigitPairs, ReadsNothingPastTheRun) {
  for (std::size_t length = 0; length < 100; length += 2) {
    const std::unique_ptr<char[]> run(new char[length]);
    for (std::size_t i = 0; i < length; ++i) run[i] = "0123456789abcdef"[i % 16];
    for (const auto& [name, form] : SumForms()) {
      unsigned sum = 0;
      EXPECT_TRUE(form(run.get(), length, sum)) << name;
    }
  }
}

}  // namespace
}  // namespace ostrel
