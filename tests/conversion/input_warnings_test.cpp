// Inputs that convert but that readers of the format take in different ways:
// each gets one warning with its line, and converts as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/record_rewriting.h"
#include "support/hex_records.h"
#include "support/whole_check.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

using testing::HexRecord;

// The data bytes repeat the low byte of the address. Their values play no part in the warnings;
// only where they lie and how many there are matters.
std::string Data(unsigned address, unsigned count) {
  return HexRecord(0, address, std::vector<unsigned>(count, address & 0xFF));
}
std::string Linear(unsigned upper) { return HexRecord(4, 0, {upper >> 8, upper & 0xFF}); }
std::string Segment(unsigned segment) { return HexRecord(2, 0, {segment >> 8, segment & 0xFF}); }
std::string StartLinear(unsigned start) {
  return HexRecord(5, 0, {start >> 24, (start >> 16) & 0xFF, (start >> 8) & 0xFF, start & 0xFF});
}
// As a linear address this is CS x 16 + IP, the form in which the warnings print it.
std::string StartSegment(unsigned cs, unsigned ip) {
  return HexRecord(3, 0, {cs >> 8, cs & 0xFF, ip >> 8, ip & 0xFF});
}

// The lines, each ended, and the end record after them.
std::string File(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  // The end record keeps the warning about a missing one out of the results, so the tests can
  // count warnings exactly.
  return text + ":00000001FF" + '\n';
}

// The warnings are kept in the order the check gave them, which the tests rely on when they index
// them or take the last.
struct Checked {
  RecordsChecked checked;
  std::vector<Warning> warnings;
};

// For inputs that must convert. A fault fails the test here, but the result is still returned, so
// the caller goes on to its own checks.
Checked Check(const std::string& text) {
  Checked result;
  result.checked = testing::CheckWhole(text, [&](const Warning& w) { result.warnings.push_back(w); });
  EXPECT_FALSE(result.checked.fault) << result.checked.fault->message;
  return result;
}

TEST(InputWarnings, ASecondStartAddressNamesBothAndTheLastCounts) {
  const Checked two = Check(File({StartLinear(0x08000000), Data(0, 4), StartSegment(0x1000, 0x0010)}));
  ASSERT_EQ(two.warnings.size(), 1u);
  EXPECT_EQ(two.warnings[0].line, 3u);
  EXPECT_EQ(two.warnings[0].message,
            "start address 00010010 replaces 08000000 of line 1; the last one counts");
  EXPECT_EQ(two.checked.form.start, 0x00010010u);

  // The same address again, in either form, is no second address.
  EXPECT_TRUE(Check(File({StartLinear(0x10010), StartSegment(0x1000, 0x0010), StartLinear(0x10010)}))
                  .warnings.empty());
  // Each change is named against the one it replaces.
  const Checked three = Check(File({StartLinear(1), StartLinear(2), StartLinear(2), StartLinear(3)}));
  ASSERT_EQ(three.warnings.size(), 2u);
  EXPECT_EQ(three.warnings[1].message,
            "start address 00000003 replaces 00000002 of line 3; the last one counts");
}

// Records can come in any order, so the check has to know which stretches are covered and which
// line gave each of them. The warning names the first address given twice, which need not be the
// start of the later record.
TEST(InputWarnings, BytesGivenTwiceAreFoundInAnyOrderOncePerFile) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::size_t line;   // 0: no warning
    const char* address;
    // The line of the record that first gave the byte, even when its bytes have since been joined
    // with those of other records.
    std::size_t earlier;
  };
  const Case cases[] = {
      {"in order, with gaps", {Data(0x100, 16), Data(0x120, 16), Data(0x130, 4), Data(0x200, 0)}, 0, "", 0},
      {"a record going back into a gap", {Data(0x200, 16), Data(0x100, 16), Data(0x110, 240)}, 0, "", 0},
      {"records that only touch", {Data(0x10, 16), Data(0x0, 16), Data(0x20, 16), Data(0x1F, 1)},
       4, "0000001F", 1},
      {"the same record twice", {Data(0, 16), Data(0, 16)}, 2, "00000000", 1},
      // The record that fills the gap joins both runs, the later one's end kept.
      {"into a gap filled between two runs",
       {Data(0x20, 16), Data(0x0, 16), Data(0x10, 16), Data(0x18, 1)}, 4, "00000018", 3},
      {"into the later of two runs joined",
       {Data(0x20, 16), Data(0x0, 16), Data(0x10, 16), Data(0x2F, 1)}, 4, "0000002F", 1},
      {"into an earlier run", {Data(0x100, 16), Data(0x200, 16), Data(0x108, 4)}, 3, "00000108", 1},
      {"over the start of a later run", {Data(0x200, 16), Data(0x100, 16), Data(0x1F8, 16)},
       3, "00000200", 1},
      {"under the bases", {Linear(1), Data(0, 16), Linear(0), Data(0, 16), Segment(0x1000), Data(8, 4)},
       6, "00010008", 2},
      {"empty records give nothing", {Data(0x40, 0), Data(0x40, 0), Data(0x40, 1), Data(0x40, 0)}, 0, "", 0},
      {"once per file", {Data(0, 16), Data(0x100, 16), Data(0, 4), Data(0x100, 4)}, 3, "00000000", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Checked result = Check(File(c.lines));
    // The message of the first warning is read only if the expectation fails, when there is one.
    if (c.line == 0) {
      EXPECT_TRUE(result.warnings.empty()) << result.warnings.front().message;
      continue;
    }
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0].line, c.line);
    EXPECT_EQ(result.warnings[0].message, std::string("data for ") + c.address +
                                              " was given before, at line " +
                                              std::to_string(c.earlier) +
                                              "; a loader keeps the later bytes");
  }
}

// The highest address must be kept apart from the order of the records: going back must not lower
// it, and the search for it must go on after the one warning about repeated bytes.
TEST(InputWarnings, TheWidthHoldsTheHighestAddressInAnyOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    AddressWidth width;
  };
  // 16 bytes at FFF0 end at FFFF and keep S1. Under base FFFF they end at FFFFFFFF, where the
  // address after the last byte no longer fits 32 bits, and the file must still be taken as S3.
  const Case cases[] = {
      {"in order", {Data(0, 16), Linear(1), Data(0xFFF0, 16)}, AddressWidth::kS2},
      {"the highest before a record going back", {Linear(1), Data(0, 16), Linear(0), Data(0, 16)},
       AddressWidth::kS2},
      {"the highest after it", {Data(0x200, 16), Data(0x100, 16), Linear(0x100), Data(0, 4)},
       AddressWidth::kS3},
      {"the highest after the warning, going back",
       {Data(0, 16), Data(0, 16), Linear(0x200), Data(0, 4), Linear(0x100), Data(0, 4)}, AddressWidth::kS3},
      {"up to the last address", {Linear(0xFFFF), Data(0xFFF0, 16)}, AddressWidth::kS3},
      {"all below 64 KiB", {Data(0xFF00, 16), Data(0, 16), Data(0, 16), Data(0xFFF0, 16)}, AddressWidth::kS1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(File(c.lines)).checked.form.width, c.width) << c.name;
  }
}

TEST(InputWarnings, AMissingEndRecordIsWarnedAboutAtTheLastLine) {
  struct Case {
    std::string text;
    std::size_t line;
  };
  const std::string eol(1, '\n');
  const Case cases[] = {{"", 0}, {eol + " \t" + eol, 2}, {Data(0, 4) + eol + "after" + eol + eol, 3},
                        {Data(0, 4), 1}};
  for (const Case& c : cases) {
    const Checked result = Check(c.text);
    ASSERT_FALSE(result.warnings.empty()) << c.text;
    // This warning can only be given once the text has ended, so it is the last one.
    EXPECT_EQ(result.warnings.back().line, c.line) << c.text;
    EXPECT_EQ(result.warnings.back().message,
              "the input has no end record (type 01), so the output has none");
  }
}

TEST(InputWarnings, AStartAddressWithoutAnEndRecordIsNamedAsLost) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t line;
    const char* message;
  };
  const std::string eol(1, '\n');
  const Case cases[] = {
      {"type 05", StartLinear(0x08000123) + eol + Data(0, 4) + eol, 2,
       "the input has no end record (type 01), so the output has none and cannot carry "
       "the start address 08000123 of line 1; give --start=0x08000123 to end the output with it"},
      {"type 03 as its linear address", Data(0, 4) + eol + StartSegment(0x1000, 0x0010) + eol + "notes",
       3,
       "the input has no end record (type 01), so the output has none and cannot carry "
       "the start address 00010010 of line 2; give --start=0x00010010 to end the output with it"},
      {"the last start counts", StartLinear(1) + eol + StartLinear(2) + eol, 2,
       "the input has no end record (type 01), so the output has none and cannot carry "
       "the start address 00000002 of line 2; give --start=0x00000002 to end the output with it"},
  };
  for (const Case& c : cases) {
    Checked result;
    result.checked = testing::CheckWhole(c.text, [&](const Warning& w) { result.warnings.push_back(w); });
    ASSERT_FALSE(result.checked.fault) << c.what;
    ASSERT_FALSE(result.warnings.empty()) << c.what;
    // The last warning is taken because the case with two starts also warns that the second
    // replaces the first.
    EXPECT_EQ(result.warnings.back().line, c.line) << c.what;
    EXPECT_EQ(result.warnings.back().message, c.message) << c.what;
  }
}

}  // namespace
}  // namespace ostrel
