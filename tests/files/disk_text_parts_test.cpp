// A large piece turned into characters in parts gives what one pass over it
// gives, to the byte: the characters, how far it went, and the bytes left
// after an end mark.
#include "files/disk_text_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "run/part_threads.h"

namespace ostrel {
namespace {

// Does the parts one after the other, the last first, so that a part that
// leaned on the one before it would show.
class BackwardsParts final : public PartRunner {
 public:
  std::size_t Width() const override { return 4; }
  void RunParts(std::size_t count, const std::function<void(std::size_t)>& part) override {
    for (std::size_t i = count; i-- > 0;) part(i);
  }
};

constexpr std::size_t kLead = 32;  // as the reading leaves before the bytes

// Record lines with CR LF, and here and there a lone CR, a lone LF and a
// 0x1E; `endMarkAt` puts an end mark there.
std::string DiskText(std::size_t size, unsigned seed, std::size_t endMarkAt = std::string::npos) {
  std::mt19937 random(seed);
  std::string bytes;
  while (bytes.size() < size) {
    bytes += ":10000000" + std::string(random() % 40, 'A');
    switch (random() % 50) {
      case 0: bytes += '\r'; break;
      case 1: bytes += '\n'; break;
      case 2: bytes += '\x1E'; break;
      default: bytes += "\r\n"; break;
    }
  }
  bytes.resize(size);
  if (endMarkAt < size) bytes[endMarkAt] = '\x1A';
  return bytes;
}

struct Turned {
  InPlaceText result;
  std::string chars;
  std::string afterStop;  // the bytes from where it stopped, up to 512
};

template <typename Apply>
Turned Turn(const std::string& bytes, Apply apply) {
  std::string text(kLead, '\0');
  text += bytes;
  Turned turned;
  turned.result = apply(text.data(), bytes.size());
  turned.chars = text.substr(0, turned.result.produced);
  turned.afterStop = text.substr(kLead + turned.result.consumed, 512);
  return turned;
}

TEST(DiskTextParts, PartsGiveWhatOnePassGives) {
  BackwardsParts backwards;
  PartThreads threads(3);
  const std::size_t size = std::size_t{3} << 20;
  struct Case {
    const char* name;
    std::string bytes;
    bool more;
  };
  std::vector<Case> cases = {
      {"lines", DiskText(size, 1), true},
      {"lines, the last piece", DiskText(size, 2), false},
      {"an end mark in the second part", DiskText(size, 3, size / 4 + 1000), true},
      {"an end mark just before a part's end", DiskText(size, 4, size / 2 - 100), true},
      {"a CR at the very end", DiskText(size, 5) + "\r", true},
      {"a CR at the very end of the last piece", DiskText(size, 6) + "\r", false},
      {"too small to share", DiskText(100000, 7), true},
  };
  // A CR LF, and a lone CR, where the even cuts fall.
  const std::pair<const char*, const char*> arounds[] = {
      {"CR LF at the cuts", "\r\n"}, {"a lone CR at the cuts", "\rA"}, {"LF CR at the cuts", "\n\r"}};
  for (const auto& [name, around] : arounds) {
    std::string bytes = DiskText(size, 8);
    for (std::size_t j = 1; j < 4; ++j) bytes.replace(size / 4 * j - 1, 2, around);
    cases.push_back({name, bytes, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Turned whole = Turn(c.bytes, [&](char* text, std::size_t n) {
      return ApplyDiskTextInPlace(text, kLead, n, c.more);
    });
    for (PartRunner* runner : {static_cast<PartRunner*>(&backwards), static_cast<PartRunner*>(&threads)}) {
      const Turned parts = Turn(c.bytes, [&](char* text, std::size_t n) {
        return ApplyDiskTextInParts(text, kLead, n, c.more, *runner);
      });
      EXPECT_EQ(parts.result.consumed, whole.result.consumed);
      EXPECT_EQ(parts.result.produced, whole.result.produced);
      EXPECT_TRUE(parts.chars == whole.chars);
      EXPECT_TRUE(parts.afterStop == whole.afterStop);
    }
  }
}

TEST(PartThreads, EveryPartRunsOnce) {
  for (const int helpers : {0, 1, 5}) {
    PartThreads threads(helpers);
    EXPECT_EQ(threads.Width(), static_cast<std::size_t>(helpers) + 1);
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{40}}) {
      std::vector<int> runs(count, 0);
      threads.RunParts(count, [&](std::size_t i) { ++runs[i]; });
      EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), static_cast<long>(count));
    }
  }
}

}  // namespace
}  // namespace ostrel
