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
    const std::string good = testing::HexRecord(type, random() & 0xFFFF, bytes);
    std::string line = good;
    // Most are damaged: a character changed, the line cut short or lengthened.
    switch (round % 5) {
      case 1: line[random() % line.size()] = kBytes[random() % (sizeof kBytes - 1)]; break;
      case 2: line.resize(random() % line.size()); break;
      case 3: line += kBytes[random() % (sizeof kBytes - 1)]; break;
      case 4: line[line.size() - 1] = kBytes[random() % 16]; break;  // a checksum that may be wrong
      default: break;
    }
    const std::string lineEnd = round % 2 ? "\r\n" : "\n";
    const Result<HexRecord> read = ReadHexRecord(line);
    // The line read first, then after the record it was made from, whose
    // shape the reading expects of it.
    RecordLine first;
    RecordLine after;
    const std::string text = good + lineEnd + line + lineEnd + ':';
    AcceptRecordLine(text, 0, after);
    const std::size_t start = good.size() + lineEnd.size();
    for (RecordLine* fast : {&first, &after}) {
      const bool taken = fast == &first ? AcceptRecordLine(line + lineEnd, 0, *fast)
                                        : AcceptRecordLine(text, start, *fast);
      if (!taken) {
        // Only a line that is not its record alone is left to the reader.
        EXPECT_TRUE(line[0] != ':' || !read || read->Length() != line.size()) << line;
        continue;
      }
      ++accepted;
      const std::size_t from = fast == &first ? 0 : start;
      ASSERT_TRUE(read) << line;
      EXPECT_EQ(fast->length, line.size()) << line;
      EXPECT_EQ(fast->next, from + line.size() + lineEnd.size()) << line;
      EXPECT_EQ(fast->record.byteCount, read->byteCount) << line;
      EXPECT_EQ(fast->record.type, read->type) << line;
      EXPECT_EQ(static_cast<std::uint8_t>(HexPairValue(line, read->ChecksumAt()) - fast->sum),
                read->expectedChecksum)
          << line;
    }
  }
  // Both kinds were seen often.
  EXPECT_GT(accepted, 6000);
  EXPECT_LT(accepted, 34000);
}

}  // namespace
}  // namespace ostrel
