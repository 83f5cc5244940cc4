// Files beyond 16 bits through the built program, checked by decoding both
// sides to bytes at addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "support/hex_records.h"

namespace ostrel::e2e {
namespace {

// Both decoders fill this same form, so input and output compare as bytes at absolute addresses,
// however the records are cut. Only the S-record side fills the types.
struct Image {
  std::map<std::uint32_t, unsigned> bytes;
  std::optional<std::uint32_t> start;
  std::string types;  // the S-record types met, in order, each once ("37")
};

// Throws when no digits are left at that place, so a line cut short fails the test instead of
// yielding a made-up value.
unsigned Byte(const std::string& line, std::size_t at) {
  return static_cast<unsigned>(std::stoul(line.substr(at, 2), nullptr, 16));
}

// Reads up to the first 0x1A, or the whole text if there is none, and takes lines ended by LF or
// CR LF alike.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text.substr(0, text.find('\x1A')));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Intel HEX as its readers take it: types 02 and 04 set the base, 03 and 05 the start.
Image DecodeIntelHex(const std::string& text) {
  Image image;
  std::uint32_t base = 0;
  for (const std::string& line : LinesOf(text)) {
    const unsigned count = Byte(line, 1);
    // Places count from the colon at 0: count at 1, address at 3, type at 7, data from 9 on.
    const unsigned address = Byte(line, 3) << 8 | Byte(line, 5);
    const unsigned type = Byte(line, 7);
    std::uint32_t value = 0;
    // The first four data bytes as one big-endian number, which is all that the base and start
    // records need; data records ignore it.
    for (unsigned i = 0; i < count && i < 4; ++i) value = value << 8 | Byte(line, 9 + 2 * i);
    if (type == 0) {
      for (unsigned i = 0; i < count; ++i) image.bytes[base + address + i] = Byte(line, 9 + 2 * i);
    }
    if (type == 2) base = value << 4;
    if (type == 4) base = value << 16;
    // The upper half is CS and the lower half IP: 0x10000010 gives 0x1000 * 16 + 0x10 = 0x10010,
    // which needs more than 16 bits.
    if (type == 3) image.start = (value >> 16) * 16 + (value & 0xFFFF);
    if (type == 5) image.start = value;
  }
  return image;
}

// S-records, each checked for its count and checksum.
Image DecodeSRecords(const std::string& text) {
  Image image;
  for (const std::string& line : LinesOf(text)) {
    EXPECT_EQ(line[0], 'S') << line;
    const char type = line[1];
    const unsigned count = Byte(line, 2);
    // The count covers address, data and checksum, so the line is four characters longer than
    // twice the count.
    EXPECT_EQ(line.size(), 4 + 2 * std::size_t{count}) << line;
    unsigned sum = 0;
    // Sums from the count up to the byte before the checksum, which is the ones' complement of the
    // sum's low byte.
    for (std::size_t at = 2; at + 2 < line.size(); at += 2) sum += Byte(line, at);
    EXPECT_EQ(Byte(line, line.size() - 2), ~sum & 0xFF) << line;
    const unsigned addressBytes = type == '1' || type == '9' ? 2 : type == '2' || type == '8' ? 3 : 4;
    std::uint32_t address = 0;
    for (unsigned i = 0; i < addressBytes; ++i) address = address << 8 | Byte(line, 4 + 2 * i);
    if (image.types.find(type) == std::string::npos) image.types += type;
    if (type >= '1' && type <= '3') {
      // The address bytes and the checksum are added on the left rather than taken from the
      // unsigned count, which could wrap below zero. A count of 13 (19) with two address bytes
      // leaves 16 data bytes.
      for (unsigned i = 0; i + addressBytes + 1 < count; ++i) {
        image.bytes[address + i] = Byte(line, 4 + 2 * (addressBytes + i));
      }
    } else {
      // Any type outside 1 to 3 lands here; the test's comparison of the types met shows whether
      // one came that should not.
      image.start = address;
    }
  }
  return image;
}

using testing::HexDigits;

// An Intel HEX record with the right checksum and its line end.
std::string Record(unsigned type, unsigned address, const std::vector<unsigned>& bytes) {
  return testing::HexRecord(type, address, bytes) + "\r\n";
}

// Highest byte first, as the records hold it: Word(0x0800, 2) gives 08 00.
std::vector<unsigned> Word(std::uint32_t value, unsigned bytes) {
  std::vector<unsigned> out;
  for (unsigned i = bytes; i-- > 0;) out.push_back((value >> (8 * i)) & 0xFF);
  return out;
}

// `count` records of 16 random bytes from `address` on, a type 04 record at
// each 64 KiB, then the start address record if any and the end record.
std::string MakeFile(std::uint32_t address, unsigned count, std::optional<unsigned> startType,
                     std::uint32_t start, std::mt19937& random) {
  std::string text;
  // Starts at the base a reader assumes, so a file that stays below 64 KiB gets no type 04 record.
  std::uint32_t upper = 0;
  for (unsigned r = 0; r < count; ++r, address += 16) {
    if ((address >> 16) != upper) {
      upper = address >> 16;
      text += Record(4, 0, Word(upper, 2));
    }
    std::vector<unsigned> bytes(16);
    for (unsigned& b : bytes) b = random() & 0xFF;
    // Only the offset goes in the record. The start addresses used here are multiples of 16, so no
    // record crosses a 64 KiB boundary.
    text += Record(0, address & 0xFFFF, bytes);
  }
  if (startType) text += Record(*startType, 0, Word(start, 4));
  return text + ":00000001FF\r\n";
}

// The expected types hold the data type and the end type that pairs with it: 1 with 9, 2 with 8, 3
// with 7. A start address above 16 bits is enough to widen the data records too.
TEST(AddressWidthE2E, EachFileConvertsToTheSameBytesAtTheSameAddresses) {
  struct Case {
    const char* what;
    std::uint32_t address;
    unsigned records;
    std::optional<unsigned> startType;
    std::uint32_t start;
    const char* types;
  };
  const Case cases[] = {
      {"16 bits, no start", 0x0000, 300, std::nullopt, 0, "19"},
      {"32 bits with a start", 0x0800FF00, 100, 5, 0x08000123, "37"},
      {"24 bits across a 64 KiB boundary", 0x0001FFC0, 50, std::nullopt, 0, "28"},
      {"16-bit data, the start address alone makes it S2", 0x0100, 20, 5, 0x00020000, "28"},
      {"a segment start (CS 1000, IP 0010)", 0x0000, 20, 3, 0x10000010, "28"},
  };
  // A fixed seed, so each run of the test builds the same files.
  std::mt19937 random(3);
  for (const Case& c : cases) {
    TempDir dir;
    const std::string input = MakeFile(c.address, c.records, c.startType, c.start, random);
    dir.Write("IN.OBJ", input);
    const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
    ASSERT_EQ(result.exitCode, 0) << c.what << ": " << result.err;
    EXPECT_EQ(result.err, "") << c.what;
    const std::string output = dir.Read("OUT.MOT");
    ASSERT_EQ(output.back(), '\x1A') << c.what;
    const Image in = DecodeIntelHex(input);
    const Image out = DecodeSRecords(output);
    EXPECT_TRUE(in.bytes == out.bytes) << c.what;
    // The defaults differ on purpose: an input without a start must give an end record with
    // address 0, while an output with no end record yields FFFFFFFF and fails.
    EXPECT_EQ(in.start.value_or(0), out.start.value_or(~0u)) << c.what;
    EXPECT_EQ(out.types, c.types) << c.what;
  }
}

TEST(AddressWidthE2E, ARecordCrossingASegmentIsRefusedAndNothingIsWritten) {
  TempDir dir;
  dir.Write("IN.OBJ", Record(2, 0, {0x10, 0x00}) + Record(0, 0xFFF8, std::vector<unsigned>(16, 1)) +
                          ":00000001FF\r\n");
  const ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "ostrel: IN.OBJ:2: data record crosses a 64 KiB boundary under a type 02 segment base\n");
  EXPECT_FALSE(dir.Exists("OUT.MOT"));
}

}  // namespace
}  // namespace ostrel::e2e
