// A share of the text is plain only when the check pass would take each of
// its lines without a word and in order; anything else is left to it.
#include "conversion/record_survey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/hex_records.h"
#include "support/text_helpers.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

using testing::HexRecord;

using testing::Lines;

// Each data byte is A5, and the record comes without a line end: Lines() ends it, and a row that
// needs an unfinished last line appends it bare.
std::string Data(unsigned address, std::size_t bytes) {
  return HexRecord(0, address, std::vector<unsigned>(bytes, 0xA5));
}

// In each row the end is one past the last byte, so Data(0x10, 16) followed by Data(0x40, 2) gives
// 0x10 to 0x42, with the gap between them allowed.
TEST(RecordSurvey, PlainRunsAreMeasured) {
  // A type 04 value is the upper half of the address, so 0800 puts the data at 0x08000000. The
  // type 02 value below is shifted by four bits, so 1234 gives 0x12340 and data at 0x10 starts at
  // 0x12350.
  const std::string linear = HexRecord(4, 0, {0x08, 0x00});
  const std::string segment = HexRecord(2, 0, {0x12, 0x34});
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    // Offsets under the base before the run, then addresses under its own.
    std::optional<std::pair<unsigned, unsigned>> offsets;
    // Empty when no data follows a base record within the run; a base alone leaves both pairs
    // empty.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> addresses;
  };
  const Case cases[] = {
      {"one record", {Data(0x1230, 16)}, {{0x1230, 0x1240}}, {}},
      {"in order with a gap", {Data(0x10, 16), Data(0x40, 2)}, {{0x10, 0x42}}, {}},
      {"an empty record ends a byte on", {Data(0x10, 0), Data(0x11, 1)}, {{0x10, 0x12}}, {}},
      {"the window's last byte", {Data(0xFFF0, 16)}, {{0xFFF0, 0x10000}}, {}},
      {"lower-case digits", {":0100100041ae"}, {{0x10, 0x11}}, {}},
      {"250 bytes fit every width", {Data(0, 250)}, {{0, 250}}, {}},
      {"a linear base between", {Data(0xFFF0, 16), linear, Data(0, 16), Data(0x20, 4)},
       {{0xFFF0, 0x10000}}, {{0x08000000, 0x08000024}}},
      {"a base first", {linear, Data(0x100, 16)}, {}, {{0x08000100, 0x08000110}}},
      {"a base alone", {segment}, {}, {}},
      {"a segment base", {segment, Data(0x10, 16)}, {}, {{0x12350, 0x12360}}},
      {"the data under a base need not follow the data before it",
       {Data(0x100, 16), HexRecord(4, 0, {0, 0}), Data(0, 16)}, {{0x100, 0x110}}, {{0, 0x10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = SurveyPlainDataRun(Lines(c.lines));
    // Stops the test here, as the checks below dereference the run.
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->lines, c.lines.size());
    // The flag is compared first; the two bounds are checked only where the row expects data of
    // that kind.
    ASSERT_EQ(run->dataUnderBaseBefore, c.offsets.has_value());
    if (c.offsets) {
      EXPECT_EQ(run->firstOffset, c.offsets->first);
      EXPECT_EQ(run->offsetsEnd, c.offsets->second);
    }
    ASSERT_EQ(run->dataUnderOwnBases, c.addresses.has_value());
    if (c.addresses) {
      EXPECT_EQ(run->firstAddress, c.addresses->first);
      EXPECT_EQ(run->addressesEnd, c.addresses->second);
    }
  }
}

// Several rows miss a plain run by one: 0xFFF8 plus 9 bytes ends at 0x10001, one past the window;
// a record at 0x1F overlaps one that ends at 0x20; and 251 data bytes with four address bytes and
// the checksum make 256, more than a two-digit count holds.
TEST(RecordSurvey, AnythingTheCheckPassMustSeeIsLeftToIt) {
  const std::string wrongChecksum = testing::WithWrongChecksum(Data(0x10, 4));
  const struct {
    const char* name;
    // A std::string and not a char pointer, so that the row with a code 0 keeps its full length.
    std::string text;
  } cases[] = {
      {"nothing", ""},
      {"a line not ended", Lines({Data(0, 16)}) + Data(0x10, 16)},
      {"a wrong checksum", Lines({Data(0, 4), wrongChecksum})},
      {"going back", Lines({Data(0x20, 16), Data(0x10, 16)})},
      {"overlapping", Lines({Data(0x10, 16), Data(0x1F, 1)})},
      {"running past the window", Lines({Data(0xFFF8, 9)})},
      {"too long for S3", Lines({Data(0, 251)})},
      {"going back under a base", Lines({HexRecord(4, 0, {0, 1}), Data(0x20, 16), Data(0, 1)})},
      {"going back across bases",
       Lines({HexRecord(4, 0, {0, 2}), Data(0, 16), HexRecord(4, 0, {0, 1}), Data(0, 1)})},
      {"a start record", Lines({HexRecord(5, 0, {0, 0, 1, 0})})},
      {"the end record", Lines({":00000001FF"})},
      {"a blank before the colon", Lines({" " + Data(0, 4)})},
      {"a blank after the checksum", Lines({Data(0, 4) + " "})},
      {"a comment", Lines({Data(0, 4), "; notes"})},
      {"an empty line", Lines({Data(0, 4), ""})},
      {"a short record", Lines({Data(0, 4).substr(0, 12)})},
      {"a code 0", Lines({Data(0, 4) + '\0'})},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(SurveyPlainDataRun(c.text).has_value()) << c.name;
  }
}

}  // namespace
}  // namespace ostrel
