// The fast path over lines agrees with the reading of a record by its
// fields, on records that are right and on records damaged in every way.
#include "conversion/hex_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/hex_records.h"

namespace ostrel {
namespace {

TEST(ReadHexRecord, TheFastPathOverLinesAgreesWithIt) {
  static constexpr char kBytes[] = "0123456789abcdefABCDEFgG:x\x1e ";
  std::mt19937 random(17);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    const unsigned type = random() % 8;
    // Address records mostly of their own size; now and then data records
    // around the longest an S1 record holds.
    const std::size_t size = type >= 2 && type <= 5 && round % 3 ? (type % 2 ? 4 : 2)
                             : round % 50 == 0                  ? 250 + random() % 6
                                                                : random() % 40;
    std::vector<unsigned> bytes(size);
    for (unsigned& b : bytes) b = random() & 0xFF;
    std::string line = testing::HexRecord(type, random() & 0xFFFF, bytes);
    // Most are damaged: a character changed, the line cut short or lengthened.
    switch (round % 5) {
      case 1: line[random() % line.size()] = kBytes[random() % (sizeof kBytes - 1)]; break;
      case 2: line.resize(random() % line.size()); break;
      case 3: line += kBytes[random() % (sizeof kBytes - 1)]; break;
      case 4: line[line.size() - 1] = kBytes[random() % 16]; break;  // a checksum that may be wrong
      default: break;
    }
    const std::string text = line + (round % 2 ? "\r\n" : "\n");
    HexRecord fast;
    std::uint16_t address = 0;
    std::uint8_t sum = 0;
    std::size_t end = 0;
    const Result<HexRecord> read = ReadHexRecord(line);
    if (!AcceptRecordLine(text, 0, fast, address, sum, end)) {
      // Only a line that is not its record alone is left to the reader.
      EXPECT_TRUE(line[0] != ':' || !read || read->Length() != line.size()) << line;
      continue;
    }
    ++accepted;
    ASSERT_TRUE(read) << line;
    EXPECT_EQ(end, line.size()) << line;
    EXPECT_EQ(fast.byteCount, read->byteCount) << line;
    EXPECT_EQ(fast.type, read->type) << line;
    EXPECT_EQ(address, RecordAddress(line)) << line;
    EXPECT_EQ(static_cast<std::uint8_t>(HexPairValue(line, read->ChecksumAt()) - sum),
              read->expectedChecksum)
        << line;
  }
  // Both kinds were seen often.
  EXPECT_GT(accepted, 3000);
  EXPECT_LT(accepted, 17000);
}

}  // namespace
}  // namespace ostrel
