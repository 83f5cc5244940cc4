// The data laid out again: the records hold exactly the image the input
// loads, the last value for each address, in records that end at a gap or
// before a multiple of the record length of the output address.
#include "conversion/record_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/hex_records.h"
#include "support/string_sink.h"
#include "support/text_helpers.h"

namespace ostrel {
namespace {

using testing::HexRecord;
using testing::Lines;
using testing::Visible;

// Every share of `layout` written one by one, as the rewriting threads write them.
std::string SharesOf(const RecordLayout& layout, AddressWidth width = AddressWidth::kS3,
                     LineEnds lineEnds = LineEnds::kLf) {
  std::string shares;
  for (std::size_t share = 0; share < layout.Shares(); ++share) {
    testing::StringSink one;
    layout.WriteShare(share, one, width, lineEnds);
    shares += one.text;
  }
  return shares;
}

std::string Laid(std::string_view text, unsigned recordBytes, AddressWidth width,
                 std::int64_t offset = 0, LineEnds lineEnds = LineEnds::kLf) {
  return SharesOf(RecordLayout(text, recordBytes, offset), width, lineEnds);
}

std::vector<unsigned> Bytes(unsigned first, unsigned count) {
  std::vector<unsigned> bytes;
  for (unsigned i = 0; i < count; ++i) bytes.push_back((first + i) & 0xFF);
  return bytes;
}

struct LayoutCase {
  const char* name;
  std::vector<std::string> input;
  unsigned recordBytes;
  AddressWidth width;
  std::int64_t offset;
  std::string expected;  // '\n' for each line end
};

TEST(RecordLayout, CutsAtGapsAndBeforeEachMultipleOfTheLength) {
  const std::vector<LayoutCase> cases = {
      {"records joined and cut again at multiples of 4",
       {HexRecord(0, 0x0102, Bytes(0x10, 3)), HexRecord(0, 0x0105, Bytes(0x13, 6)),
        ":00000001FF"},
       4, AddressWidth::kS1, 0,
       "S10501021011D6\nS107010412131415A5\nS1060108161718AB\n"},
      {"a gap ends a record short of its multiple",
       {HexRecord(0, 0x0000, Bytes(1, 2)), HexRecord(0, 0x0003, Bytes(3, 1)), ":00000001FF"},
       8, AddressWidth::kS1, 0, "S10500000102F7\nS104000303F5\n"},
      {"out of address order comes out sorted",
       {HexRecord(0, 0x0020, {0xAA}), HexRecord(0, 0x0010, {0xBB}), ":00000001FF"},
       16, AddressWidth::kS1, 0, "S1040010BB30\nS1040020AA31\n"},
      {"overlapping bytes keep the later value",
       {HexRecord(0, 0x0000, Bytes(0, 4)), HexRecord(0, 0x0001, {0xEE, 0xEF}),
        HexRecord(0, 0x0002, {0xDD}), ":00000001FF"},
       16, AddressWidth::kS1, 0, "S1070000 00EEDD03 2A\n"},
      {"the offset moves the multiples with the addresses",
       {HexRecord(0, 0x0000, Bytes(0, 4)), ":00000001FF"}, 4, AddressWidth::kS2, 2,
       "S2060000020001F6\nS2060000040203F0\n"},
      {"type 04 and type 02 bases, S3 records",
       {HexRecord(4, 0, {0x08, 0x00}), HexRecord(0, 0xFFFF, {0x11}),
        HexRecord(2, 0, {0x00, 0x10}), HexRecord(0, 0x0000, {0x22}), ":00000001FF"},
       16, AddressWidth::kS3, 0, "S3060000010022D6\nS3060800FFFF11E2\n"},
      {"lower-case digits come out upper case, blanks and stray lines gone",
       {"  :02000000abcd86  ", ":00000001FF", "after"}, 16, AddressWidth::kS1, 0,
       "S1050000ABCD82\n"},
      {"records of no bytes load nothing",
       {HexRecord(0, 0x0040, {}), HexRecord(0, 0x0000, {0x01}), ":00000001FF"}, 16,
       AddressWidth::kS1, 0, "S104000001FA\n"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = c.expected;
    std::erase(expected, ' ');  // blanks above only group the fields
    EXPECT_EQ(Visible(Laid(Lines(c.input), c.recordBytes, c.width, c.offset)), expected);
  }
}

TEST(RecordLayout, EachLineEndsAsAsked) {
  const std::string text = Lines({HexRecord(0, 0, Bytes(0, 3)), ":00000001FF"});
  EXPECT_EQ(Laid(text, 2, AddressWidth::kS1, 0, LineEnds::kDisk),
            "S10500000001F9\r\nS104000202F7\r\n");
  EXPECT_EQ(Laid(text, 2, AddressWidth::kS1, 0, LineEnds::kLf), "S10500000001F9\nS104000202F7\n");
}

TEST(RecordLayout, DataEndsAtTheEndRecordsLine) {
  const std::string records = Lines({HexRecord(0, 0, {1}), "x"});
  const std::string text = records + std::string("  :00000001FF\n:0100000002FD\n");
  const RecordLayout layout(text, 16, 0);
  EXPECT_EQ(layout.DataEnd(), records.size());
  // The record after the end record is left to the text that passes through.
  EXPECT_EQ(layout.RecordCount(), 1u);
  EXPECT_EQ(RecordLayout(records, 16, 0).DataEnd(), records.size());
}

TEST(RecordLayout, FarApartAddressesNeedNoMemoryBetweenThem) {
  // Out of order, so the records are sorted rather than walked.
  const std::string text =
      Lines({HexRecord(4, 0, {0xFF, 0xFF}), HexRecord(0, 0xFF00, Bytes(0, 0x100 - 2)),
             HexRecord(4, 0, {0x00, 0x00}), HexRecord(0, 0x0000, {0x5A}), ":00000001FF"});
  const RecordLayout layout(text, 250, 0);
  EXPECT_EQ(layout.RecordCount(), 3u);
  const std::string written = SharesOf(layout);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3);
  EXPECT_EQ(written.substr(0, 16), "S306000000005A9F");
}

// The image of Intel HEX text as a loader builds it: every address's last value.
std::map<std::uint32_t, std::uint8_t> LoadedImage(const std::vector<std::string>& records) {
  std::map<std::uint32_t, std::uint8_t> image;
  std::uint32_t base = 0;
  for (const std::string& record : records) {
    const unsigned count = testing::HexByte(record, 1);
    const unsigned address = testing::HexByte(record, 3) << 8 | testing::HexByte(record, 5);
    const unsigned type = testing::HexByte(record, 7);
    if (type == 4) base = (testing::HexByte(record, 9) << 8 | testing::HexByte(record, 11)) << 16;
    if (type == 2) base = (testing::HexByte(record, 9) << 8 | testing::HexByte(record, 11)) << 4;
    if (type != 0) continue;
    for (unsigned i = 0; i < count; ++i) {
      image[base + address + i] = static_cast<std::uint8_t>(testing::HexByte(record, 9 + 2 * i));
    }
  }
  return image;
}

// Reads the S-records back, each checked against the rules of the layout.
std::map<std::uint32_t, std::uint8_t> ReadBack(const std::string& text, unsigned recordBytes,
                                               AddressWidth width, std::size_t& records) {
  std::map<std::uint32_t, std::uint8_t> image;
  const unsigned addressBytes = AddressBytes(width);
  std::uint64_t lastEnd = 0;
  records = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    ++records;
    EXPECT_TRUE(testing::SRecordIsValid(line)) << line;
    EXPECT_EQ(line[1], static_cast<char>('0' + addressBytes - 1)) << line;
    EXPECT_EQ(line.find_first_of("abcdef"), std::string::npos) << line;
    const unsigned count = testing::HexByte(line, 2) - addressBytes - 1;
    const std::uint32_t first =
        static_cast<std::uint32_t>(std::stoull(line.substr(4, 2 * addressBytes), nullptr, 16));
    EXPECT_GE(count, 1u) << line;
    EXPECT_LE(count, recordBytes) << line;
    // Within one multiple of the length, after the record before it.
    EXPECT_EQ(first / recordBytes, (std::uint64_t{first} + count - 1) / recordBytes) << line;
    EXPECT_TRUE(records == 1 || first >= lastEnd) << line;
    lastEnd = std::uint64_t{first} + count;
    for (unsigned i = 0; i < count; ++i) {
      image[first + i] =
          static_cast<std::uint8_t>(testing::HexByte(line, 4 + 2 * addressBytes + 2 * i));
    }
  }
  return image;
}

// Whether a record stopped short of its multiple with the next address loaded.
bool CutShort(const std::string& text, const std::map<std::uint32_t, std::uint8_t>& image,
              unsigned recordBytes, AddressWidth width) {
  const unsigned addressBytes = AddressBytes(width);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const unsigned count = testing::HexByte(line, 2) - addressBytes - 1;
    const std::uint64_t next = std::stoull(line.substr(4, 2 * addressBytes), nullptr, 16) + count;
    if (next % recordBytes != 0 && image.count(static_cast<std::uint32_t>(next)) != 0) return true;
  }
  return false;
}

enum class Shape { kInOrder, kShuffled, kOverlapping };

// Random data records under random type 02 and 04 bases.
std::vector<std::string> RandomRecords(std::mt19937& random, Shape shape) {
  std::vector<std::string> records;
  std::uniform_int_distribution<unsigned> byte(0, 255);
  unsigned address = byte(random) << 8;
  const std::uint32_t upper = byte(random) & 0x0F;
  records.push_back(HexRecord(4, 0, {0, upper}));
  const int count = 1 + static_cast<int>(random() % 60);
  for (int i = 0; i < count; ++i) {
    if (random() % 8 == 0) {
      // A new base: a segment's or the next 64 KiB's.
      if (random() % 2 == 0) {
        records.push_back(HexRecord(2, 0, {byte(random), byte(random) & 0xF0}));
      } else {
        records.push_back(HexRecord(4, 0, {0, (upper + 1 + i) & 0xFF}));
      }
      address = 0;
    }
    const unsigned length = 1 + random() % 40;
    if (address + length > 0x10000) address = 0x10000 - length;
    std::string record = HexRecord(0, address, Bytes(byte(random), length));
    // Some in lower case, which comes out upper case.
    if (random() % 4 == 0) std::transform(record.begin(), record.end(), record.begin(), ::tolower);
    records.push_back(record);
    if (shape == Shape::kOverlapping && random() % 3 == 0) {
      address = address > 8 ? address - random() % 8 : address;
    } else {
      address += length + (random() % 4 == 0 ? random() % 20 : 0);
    }
    if (address > 0xFFFF) address = 0xFF00;
  }
  if (shape != Shape::kInOrder) {
    // Each data record keeps its base: whole groups from one base move.
    std::vector<std::vector<std::string>> groups;
    for (const std::string& record : records) {
      if (record[8] != '0' || groups.empty()) groups.push_back({});
      groups.back().push_back(record);
    }
    std::shuffle(groups.begin(), groups.end(), random);
    records.clear();
    for (auto& group : groups) {
      if (group[0][8] == '0') {
        // Records before any base record of their own stand under no base.
        records.push_back(HexRecord(4, 0, {0, 0}));
      }
      for (const std::string& record : group) records.push_back(record);
    }
  }
  return records;
}

TEST(RecordLayout, RandomInputsLoadTheSameImage) {
  std::mt19937 random(22);
  int inShares = 0;
  for (int round = 0; round < 300; ++round) {
    const Shape shape = static_cast<Shape>(round % 3);
    const std::vector<std::string> records = RandomRecords(random, shape);
    const unsigned recordBytes = 1 + random() % 40;
    const std::int64_t offset = round % 5 == 0 ? 0x1001 : 0;
    SCOPED_TRACE("round " + std::to_string(round));
    std::map<std::uint32_t, std::uint8_t> expected;
    for (const auto& [address, value] : LoadedImage(records)) expected[address + offset] = value;

    std::vector<std::string> lines = records;
    lines.push_back(":00000001FF");
    const std::string text = Lines(lines);
    const RecordLayout layout(text, recordBytes, offset);
    const std::string written = SharesOf(layout);
    std::size_t count = 0;
    EXPECT_EQ(ReadBack(written, recordBytes, AddressWidth::kS3, count), expected);
    EXPECT_EQ(count, layout.RecordCount());
    EXPECT_FALSE(CutShort(written, expected, recordBytes, AddressWidth::kS3));

    // In shares written one by one, the same text.
    const RecordLayout shared(text, recordBytes, offset, 1 + random() % 300);
    if (shared.Shares() > 1) ++inShares;
    EXPECT_EQ(SharesOf(shared), written);
    EXPECT_EQ(shared.RecordCount(), layout.RecordCount());
    EXPECT_EQ(shared.DataEnd(), layout.DataEnd());
  }
  // The inputs that came in address order were cut into shares.
  EXPECT_GT(inShares, 20);
}

}  // namespace
}  // namespace ostrel
