// The check when the data is written again in records of a chosen length:
// the records' own checksums are not carried over, so a wrong one refuses
// the input, and the lines before the end record that hold no record are
// left out, counted in one warning.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/record_layout.h"
#include "conversion/record_rewriting.h"
#include "support/hex_records.h"
#include "support/text_helpers.h"
#include "support/whole_check.h"

namespace ostrel {
namespace {

using testing::HexRecord;
using testing::Lines;
using testing::WithWrongChecksum;

struct Checked {
  RecordsChecked checked;
  std::vector<Warning> warnings;
};

Checked CheckRelaid(const std::string& text, unsigned recordBytes = 16) {
  OutputOptions options;
  options.recordBytes = recordBytes;
  RecordChecker checker(options);
  Checked result;
  checker.Examine(text, true, [&](const Warning& w) { result.warnings.push_back(w); });
  result.checked = checker.Result();
  return result;
}

TEST(RelaidCheck, AWrongDataChecksumRefusesTheInputWithItsLine) {
  const std::string wrong = WithWrongChecksum(HexRecord(0, 0x10, {1, 2, 3}));
  // Alone on its line, and with blanks around it, which the check reads by parts.
  for (const std::string& line : {wrong, "  " + wrong + "\t"}) {
    const Checked result =
        CheckRelaid(Lines({HexRecord(0, 0, {9}), line, HexRecord(0, 0x20, {4}), ":00000001FF"}), 32);
    ASSERT_TRUE(result.checked.fault);
    EXPECT_EQ(result.checked.fault->line, 2u);
    EXPECT_EQ(result.checked.fault->message,
              "checksum E0 does not match the record (E7 expected); the data is written again in "
              "records of 32 bytes, which would hide it");
  }
}

TEST(RelaidCheck, AWrongChecksumOfAnyRecordBeforeTheEndRefuses) {
  // A base record's would move the data unseen; the end record's is the
  // last record looked at.
  for (const auto& [lines, line] :
       {std::pair{std::vector<std::string>{WithWrongChecksum(HexRecord(4, 0, {0, 1})),
                                           HexRecord(0, 0, {1}), ":00000001FF"},
                  1u},
        std::pair{std::vector<std::string>{HexRecord(0, 0, {1}), ":00000001FE"}, 2u}}) {
    const Checked result = CheckRelaid(Lines(lines));
    ASSERT_TRUE(result.checked.fault);
    EXPECT_EQ(result.checked.fault->line, line);
  }
  // After the end record the text passes through, whatever it holds.
  EXPECT_FALSE(
      CheckRelaid(Lines({HexRecord(0, 0, {1}), ":00000001FF", ":0100000001FF"})).checked.fault);
}

TEST(RelaidCheck, LinesWithoutARecordBeforeTheEndAreCountedInOneWarning) {
  const Checked many = CheckRelaid(Lines({HexRecord(0, 0, {1}), "", "; notes", HexRecord(0, 1, {2}),
                                          "\t", ":00000001FF", "", "after the end"}));
  EXPECT_FALSE(many.checked.fault);
  ASSERT_EQ(many.warnings.size(), 1u);
  EXPECT_EQ(many.warnings[0].line, 2u);
  EXPECT_EQ(many.warnings[0].message,
            "3 lines that hold no record (the first here) are left out, as the data is written "
            "again in records of 16 bytes");

  // After the end record the text passes through.
  const Checked after = CheckRelaid(Lines({HexRecord(0, 0, {1}), ":00000001FF", "", "after"}));
  EXPECT_TRUE(after.warnings.empty());
  const Checked last = CheckRelaid(Lines({HexRecord(0, 0, {1}), "x"}));
  ASSERT_EQ(last.warnings.size(), 2u);
  EXPECT_EQ(last.warnings[0].line, 2u);
  EXPECT_EQ(last.warnings[0].message,
            "a line that holds no record is left out, as the data is written again in records of "
            "16 bytes");
  EXPECT_EQ(last.warnings[1].message,
            "the input has no end record (type 01), so the output has none");
  const Checked single = CheckRelaid(Lines({HexRecord(0, 0, {1}), "", ":00000001FF"}), 1);
  ASSERT_EQ(single.warnings.size(), 1u);
  EXPECT_EQ(single.warnings[0].message,
            "a line that holds no record is left out, as the data is written again in records of "
            "1 byte");
}

TEST(RelaidCheck, ARecordTooLongForTheWidthIsLaidOutInShorterOnes) {
  // 252 bytes above 64 KiB: an S2 record holds 251.
  const std::string text = Lines({HexRecord(4, 0, {0, 1}),
                                  HexRecord(0, 0, std::vector<unsigned>(252, 7)), ":00000001FF"});
  EXPECT_TRUE(testing::CheckWhole(text, [](const Warning&) {}).fault);
  const Checked relaid = CheckRelaid(text, 250);
  EXPECT_FALSE(relaid.checked.fault);
  EXPECT_EQ(relaid.checked.form.width, AddressWidth::kS2);
}

// An input record of any length up to 255 bytes is laid out again, in
// every width; without the option, one longer than the width written
// holds is refused with that width.
TEST(RelaidCheck, RecordsOfAnyLengthAreLaidOutAgain) {
  struct Case {
    const char* what;
    std::optional<AddressWidth> forced;
    unsigned upper;       // of a type 04 base before the record; 0 for none
    AddressWidth written;
  };
  const Case cases[] = {
      {"no option, 16-bit address", std::nullopt, 0, AddressWidth::kS1},
      {"no option, 32-bit address", std::nullopt, 0x0100, AddressWidth::kS3},
      {"--s1", AddressWidth::kS1, 0, AddressWidth::kS1},
      {"--s2", AddressWidth::kS2, 0, AddressWidth::kS2},
      {"--s3", AddressWidth::kS3, 0, AddressWidth::kS3},
  };
  for (const Case& c : cases) {
    for (unsigned bytes = 249; bytes <= 255; ++bytes) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(bytes) + " bytes");
      std::vector<std::string> lines;
      if (c.upper != 0) lines.push_back(HexRecord(4, 0, {c.upper >> 8, c.upper & 0xFF}));
      lines.push_back(HexRecord(0, 0, std::vector<unsigned>(bytes, 7)));
      lines.push_back(":00000001FF");
      const std::string text = Lines(lines);
      OutputOptions options;
      options.width = c.forced;
      RecordChecker plain(options);
      plain.Examine(text, true, [](const Warning&) {});
      const RecordsChecked asItStands = plain.Result();
      const char* type = c.written == AddressWidth::kS1   ? "S1"
                         : c.written == AddressWidth::kS2 ? "S2"
                                                          : "S3";
      if (bytes > MaxDataBytes(c.written)) {
        ASSERT_TRUE(asItStands.fault);
        EXPECT_EQ(asItStands.fault->line, lines.size() - 1);
        EXPECT_EQ(asItStands.fault->message,
                  "data record of " + std::to_string(bytes) + " bytes does not fit an " + type +
                      " record (" + std::to_string(MaxDataBytes(c.written)) + " at most)");
      } else {
        EXPECT_FALSE(asItStands.fault) << asItStands.fault->message;
      }
      options.recordBytes = 16;
      RecordChecker relaid(options);
      relaid.Examine(text, true, [](const Warning&) {});
      const RecordsChecked checked = relaid.Result();
      ASSERT_FALSE(checked.fault) << checked.fault->message;
      EXPECT_EQ(checked.form.width, c.written);
      const RecordLayout layout(text, 16, 0);
      EXPECT_EQ(layout.RecordCount(), (bytes + 15) / 16);
    }
  }
}

TEST(RelaidCheck, WithoutTheOptionNothingChanges) {
  const std::string text =
      Lines({"", WithWrongChecksum(HexRecord(0, 0, {1})), "; notes", ":00000001FF"});
  std::vector<Warning> warnings;
  const RecordsChecked checked =
      testing::CheckWhole(text, [&](const Warning& w) { warnings.push_back(w); });
  EXPECT_FALSE(checked.fault);
  // The checksum is warned about, and the note is copied as it stands, not
  // left out; the blank line is not counted.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].line, 2u);
  EXPECT_EQ(warnings[1].line, 3u);
  EXPECT_EQ(warnings[1].message,
            "a line before the end record is not a record (\"; notes\"); it is copied as it stands");
}

}  // namespace
}  // namespace ostrel
