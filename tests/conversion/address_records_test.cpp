// Addresses beyond 16 bits: type 02 to 05 records, the width chosen for the
// whole file, the end record that carries the start address, the derived
// checksums and the refusals.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/record_rewriting.h"
#include "support/hex_records.h"
#include "support/string_sink.h"
#include "support/text_helpers.h"
#include "support/whole_check.h"

namespace ostrel {
namespace {

using testing::SRecordIsValid;
using testing::Visible;

using testing::HexDigits;

// An Intel HEX record of any type with the right checksum.
std::string Record(unsigned type, unsigned address, const std::vector<unsigned>& bytes) {
  return testing::HexRecord(type, address, bytes);
}
std::string Data(unsigned address, const std::vector<unsigned>& bytes) { return Record(0, address, bytes); }
// The upper 16 address bits, high byte first: 0x0012 gives the data bytes 00 12. The high byte is
// not masked, so upper has to fit 16 bits.
std::string Linear(unsigned upper) { return Record(4, 0, {upper >> 8, upper & 0xFF}); }
std::string Segment(unsigned segment) { return Record(2, 0, {segment >> 8, segment & 0xFF}); }
std::string StartLinear(unsigned start) {
  return Record(5, 0, {start >> 24, (start >> 16) & 0xFF, (start >> 8) & 0xFF, start & 0xFF});
}
// CS comes before IP, each high byte first. The pair stands for CS x 16 + IP, so 0x1000 and 0x0010
// mean 0x10010.
std::string StartSegment(unsigned cs, unsigned ip) {
  return Record(3, 0, {cs >> 8, cs & 0xFF, ip >> 8, ip & 0xFF});
}
const std::string kEnd = ":00000001FF";

using testing::Lines;

using testing::StringSink;

// The text stays empty when the check found a fault, so the tests look at checked.fault before
// they compare output.
struct Converted {
  RecordsChecked checked;
  std::vector<Warning> warnings;
  std::string text;
};

// Two passes over the text: the check settles one form for the whole of it, and the rewriting then
// uses that form from the first line on. This is how a start record on the last line can widen the
// first data record.
Converted Convert(const std::string& text) {
  Converted converted;
  converted.checked = testing::CheckWhole(text, [&](const Warning& w) { converted.warnings.push_back(w); });
  if (!converted.checked.fault) {
    StringSink sink;
    RewriteRecords(text, sink, converted.checked.form);
    converted.text = sink.text;
  }
  return converted;
}

// The width is the narrowest one that holds both the last data byte and the start address: S1 up
// to FFFF, S2 up to FFFFFF, S3 beyond. A base counts only through the data placed under it.
TEST(AddressRecords, TheWidthHoldsTheHighestDataAddressAndTheStartAddress) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    AddressWidth width;
    std::uint32_t start;
  };
  // The cases sit on both sides of the limits. 17 bytes at FFF0 end at 10000, one past S1. Segment
  // 0FFF gives FFF0, and FFF0 + 000F = FFFF still fits S1. Base 00FF with address FFFF gives
  // FFFFFF, the last address of S2.
  const Case cases[] = {
      {"no records", {}, AddressWidth::kS1, 0},
      {"16-bit data", {Data(0xFFFF, {1}), kEnd}, AddressWidth::kS1, 0},
      {"zero bases", {Linear(0), Segment(0), Data(0xFF00, {1}), kEnd}, AddressWidth::kS1, 0},
      {"a record running past FFFF", {Data(0xFFF0, std::vector<unsigned>(17, 0))}, AddressWidth::kS2, 0},
      {"type 04 base 0001", {Linear(0x0001), Data(0, {1})}, AddressWidth::kS2, 0},
      {"type 04 base 00FF", {Linear(0x00FF), Data(0xFFFF, {1})}, AddressWidth::kS2, 0},
      {"type 04 base 0100", {Linear(0x0100), Data(0, {1})}, AddressWidth::kS3, 0},
      {"a later base replaces the one before", {Linear(0x0100), Linear(0), Data(0, {1})}, AddressWidth::kS1, 0},
      {"a base without data after it", {Data(0, {1}), Linear(0x0800)}, AddressWidth::kS1, 0},
      {"type 02 base x 16", {Segment(0x1000), Data(0, {1})}, AddressWidth::kS2, 0},
      {"type 02 base within 16 bits", {Segment(0x0FFF), Data(0x000F, {1})}, AddressWidth::kS1, 0},
      {"type 05 start alone", {Data(0, {1}), StartLinear(0x01000000)}, AddressWidth::kS3, 0x01000000},
      {"type 03 start alone", {StartSegment(0x1000, 0x0010), Data(0, {1})}, AddressWidth::kS2, 0x10010},
      {"the last start counts",
       {StartLinear(0x01000000), Data(0, {1}), StartLinear(0x1234)}, AddressWidth::kS1, 0x1234},
  };
  for (const Case& c : cases) {
    const Converted converted = Convert(Lines(c.lines));
    // The message is read from the fault only when the assertion fails, which is when there is a
    // fault to read.
    ASSERT_FALSE(converted.checked.fault) << c.what << ": " << converted.checked.fault->message;
    EXPECT_EQ(converted.checked.form.width, c.width) << c.what;
    EXPECT_EQ(converted.checked.form.start, c.start) << c.what;
  }
}

TEST(AddressRecords, EachTypeConvertsToOneWidthAndItsEndRecord) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* output;
  };
  // The count byte covers address, data and checksum, and the checksum is the complement of the
  // low byte of the sum. In the first case 06 + 12 + 34 + 56 + AB + CD = 21A, so 1A gives E5. The
  // count is 06 for three address bytes, two data bytes and the checksum.
  const Case cases[] = {
      {"type 04: S2 records and S8",
       {Linear(0x0012), Data(0x3456, {0xAB, 0xCD}), kEnd},
       "S206123456ABCDE5\nS804000000FB\n"},
      {"type 04 and type 05: S3 records and S7 with the start",
       {Linear(0x0800), Data(0x0010, {0x01}), StartLinear(0x08000123), kEnd},
       "S3060800001001E0\nS70508000123CE\n"},
      {"type 02: the segment x 16 added to the address",
       {Segment(0x1234), Data(0x0005, {0x77}), kEnd},
       "S205012345771A\nS804000000FB\n"},
      {"type 02 within 16 bits stays S1, the address computed",
       {Segment(0x0010), Data(0x00ab, {0x77}), kEnd},
       "S10401AB77D8\nS9030000FC\n"},
      {"type 03: CS x 16 + IP",
       {Data(0x0000, {0x01}), StartSegment(0x1000, 0x0010), kEnd},
       "S20500000001F9\nS804010010EA\n"},
      {"the start address alone makes the file wider",
       {Data(0x0100, {0x55}), StartLinear(0x00020000), kEnd},
       "S20500010055A4\nS804020000F9\n"},
      {"lower-case address digits stay when the base leaves them alone",
       {Linear(0x0001), ":0100ab000450", kEnd},
       "S2050100ab044A\nS804000000FB\n"},
  };
  for (const Case& c : cases) {
    const Converted converted = Convert(Lines(c.lines));
    ASSERT_FALSE(converted.checked.fault) << c.what << ": " << converted.checked.fault->message;
    EXPECT_TRUE(converted.warnings.empty()) << c.what;
    const std::string output = Visible(converted.text);
    EXPECT_EQ(output, c.output) << c.what;
    std::size_t start = 0;
    // Each line is also checked on its own, so an expected string with a wrong count or checksum
    // cannot pass just because the output shares the mistake. The loop takes ended lines; text
    // after the last line end would not be looked at.
    for (std::size_t eol; (eol = output.find('\n', start)) != std::string::npos; start = eol + 1) {
      EXPECT_TRUE(SRecordIsValid(output.substr(start, eol - start))) << c.what << ": " << output;
    }
  }
}

TEST(AddressRecords, TheEndRecordsOfEachWidth) {
  // No start address: 0 in the width's digits, with the checksum of the count alone.
  EXPECT_EQ(Visible(Convert(Lines({kEnd})).text), "S9030000FC\n");
  // A data record without bytes still sets the width by its address: base 0001 puts it at 10000,
  // which needs S2, and base 0100 below puts it at 1000000, which needs S3.
  EXPECT_EQ(Visible(Convert(Lines({Linear(1), Data(0, {}), kEnd})).text), "S204010000FA\nS804000000FB\n");
  EXPECT_EQ(Visible(Convert(Lines({Linear(0x100), Data(0, {}), kEnd})).text),
            "S30501000000F9\nS70500000000FA\n");
}

// An end record may carry an address itself. It serves as the start address if it is not 0 and no
// start record was given, and it is taken as it stands, without the base in force.
TEST(AddressRecords, TheEndRecordsOwnAddressIsTheStartWithoutAStartRecord) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* output;
  };
  // Under base 0001 the S8 record carries 004000, not 014000; the data makes the file S2, not this
  // address. Under segment 1000 the end record stays S9, which it could not if 10000 were added to
  // 4000.
  const Case cases[] = {
      {"an 8080-era end record", {Data(0x4000, {0xC3}), ":00400001BF"}, "S1044000C3F8\nS9034000BC\n"},
      {"no base applies to it", {Linear(0x0001), Data(0, {0xC3}), ":00400001BF"},
       "S205010000C336\nS804004000BB\n"},
      {"under a segment base", {Segment(0x1000), ":00400001BF"}, "S9034000BC\n"},
      {"a start record counts over it", {StartLinear(0x1234), ":00400001BF"}, "S9031234B6\n"},
      {"0 is no start address", {kEnd}, "S9030000FC\n"},
  };
  for (const Case& c : cases) {
    const Converted converted = Convert(Lines(c.lines));
    ASSERT_FALSE(converted.checked.fault) << c.what << ": " << converted.checked.fault->message;
    // This includes the case where the start record and the end record disagree: the start record
    // wins without a warning about a second start address.
    EXPECT_TRUE(converted.warnings.empty()) << c.what;
    EXPECT_EQ(Visible(converted.text), c.output) << c.what;
  }
}

TEST(AddressRecords, ZeroBasesAndNoStartConvertAsWithoutThem) {
  const std::string plain = Lines({Data(0x0100, {1, 2, 3}), Data(0x0103, {4}), kEnd});
  // The same data records as in the plain text, with zero bases before, between and after them.
  // Equal output shows that an address record leaves no line behind, not even an empty one.
  const std::string withBases = Lines({Linear(0), Data(0x0100, {1, 2, 3}), Segment(0),
                                       Data(0x0103, {4}), Linear(0), kEnd});
  EXPECT_EQ(Visible(Convert(withBases).text), Visible(Convert(plain).text));
  // Blanks around an address record go with it and its line.
  EXPECT_EQ(Visible(Convert(Lines({"  " + Linear(0) + " \t", kEnd})).text), "S9030000FC\n");
}

TEST(AddressRecords, DerivedChecksumsKeepTheirMeaning) {
  // A fixed seed gives the same records on every run, so a failure can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    // Every third round uses a type 02 base, the others a type 04 base.
    const bool segmented = round % 3 == 0;
    // Some segment bases leave the low 16 address bits alone, as linear ones do.
    const unsigned base = static_cast<unsigned>(random()) & (round % 6 == 3 ? 0xF000 : 0xFFFF);
    // At most FEFF, so even 200 bytes end at FFC6 and stay inside 64 KiB, as a segment base
    // demands. 200 bytes also fit a record of each width.
    const unsigned address = static_cast<unsigned>(random()) % 0xFF00;
    std::vector<unsigned> bytes(random() % 200 + 1);
    for (unsigned& b : bytes) b = static_cast<unsigned>(random()) & 0xFF;
    if (segmented && address + bytes.size() > 0x10000) continue;
    std::string record = Data(address, bytes);
    // One round in four gets a wrong checksum. The error is 1 to 255, not 0 or 256, so the byte
    // really changes.
    const int wrongBy = round % 4 == 1 ? static_cast<int>(random() % 255 + 1) : 0;
    if (wrongBy != 0) {
      // The record has no line end yet, so its last two characters are the checksum.
      const unsigned carried = testing::HexByte(record, record.size() - 2);
      record.replace(record.size() - 2, 2, HexDigits((carried + static_cast<unsigned>(wrongBy)) & 0xFF, 2));
    }
    const Converted converted =
        Convert(Lines({segmented ? Segment(base) : Linear(base), record, kEnd}));
    ASSERT_FALSE(converted.checked.fault) << converted.checked.fault->message;
    // A wrong checksum is a warning, not a fault, and the record is still converted.
    EXPECT_EQ(converted.warnings.size(), wrongBy != 0 ? 1u : 0u);
    // The address record leaves no line, so the first line of the output is the data record.
    const std::string line = converted.text.substr(0, converted.text.find('\n'));
    // A wrong checksum stays wrong by as much as it was.
    const unsigned carried = testing::HexByte(line, line.size() - 2);
    std::string corrected = line;
    // Takes the error out again, modulo 256; the 256 added first keeps the difference from going
    // below 0. With an error of 3, a right E5 was written as E8, and E8 + 100 - 3 = 1E5 gives E5
    // back.
    corrected.replace(line.size() - 2, 2, HexDigits((carried + 256 - static_cast<unsigned>(wrongBy)) & 0xFF, 2));
    // A checksum computed afresh from the bytes would hide the damage and fail here, since taking
    // the error out of a right checksum makes it wrong.
    EXPECT_TRUE(SRecordIsValid(corrected)) << record << " -> " << line;
    // The first byte's address, whichever way the head was made.
    const std::size_t addressDigits = 2 * (line[1] - '0' + 1);
    // A segment is shifted by 4 bits and a linear base by 16. The low 16 bits change in the first
    // case unless the segment's low 12 bits are 0.
    const unsigned expected = (segmented ? base << 4 : base << 16) + address;
    // The address starts after the S, the type digit and the two count digits.
    EXPECT_EQ(std::stoul(line.substr(4, addressDigits), nullptr, 16), expected) << line;
  }
}

TEST(AddressRecords, RecordsThatCannotBePlacedAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::size_t line;
    const char* message;
  };
  // The count byte reaches 255 and covers address, data and checksum, which leaves 255 - 2 - 1 =
  // 252 data bytes in S1, 251 in S2 and 250 in S3.
  const std::vector<unsigned> bytes250(250, 0), bytes251(251, 0), bytes252(252, 0);
  const Case cases[] = {
      {"252 bytes fit S1 but not S2", {Data(0, bytes252), Linear(1), Data(0, {1})}, 1,
       "data record of 252 bytes does not fit an S2 record (251 at most)"},
      {"251 bytes fit S2 but not S3", {Data(0, bytes250), Data(0, bytes251), StartLinear(0x01000000)}, 2,
       "data record of 251 bytes does not fit an S3 record (250 at most)"},
      {"crossing 64 KiB under a type 02 base", {Segment(0), Data(0xFFFF, {1, 2})}, 2,
       "data record crosses a 64 KiB boundary under a type 02 segment base"},
      {"running past 32 bits", {Linear(0xFFFF), Data(0xFFFF, {1, 2})}, 2,
       "data record runs past the 32-bit address space"},
      {"a malformed type 04 record names its line", {Data(0, {1}), Record(4, 0, {8, 0, 0})}, 2,
       "record type 04 (extended linear address) needs 2 data bytes, not 3"},
      {"a non-digit in an address record", {":02000004080G" "F2"}, 1,
       "data byte 2 \"0G\" is not two hexadecimal digits"},
  };
  for (const Case& c : cases) {
    const Converted converted = Convert(Lines(c.lines));
    ASSERT_TRUE(converted.checked.fault) << c.what;
    EXPECT_EQ(converted.checked.fault->line, c.line) << c.what;
    EXPECT_EQ(converted.checked.fault->message, c.message) << c.what;
  }
  // At the edge: the last byte at FFFF under a segment base, 250 bytes in S3.
  EXPECT_FALSE(Convert(Lines({Segment(0x1000), Data(0xFFFE, {1, 2})})).checked.fault);
  // 4 address bytes, 250 data bytes and the checksum make exactly 255, the largest count.
  EXPECT_FALSE(Convert(Lines({Data(0, bytes250), StartLinear(0x01000000)})).checked.fault);
}

}  // namespace
}  // namespace ostrel
