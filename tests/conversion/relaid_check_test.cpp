// The check when the data is written again in records of a chosen length:
// the records' own checksums are not carried over, so a wrong one refuses
// the input, and the lines before the end record that hold no record are
// left out, counted in one warning.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "conversion/record_rewriting.h"
#include "support/hex_records.h"
#include "support/text_helpers.h"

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
  EXPECT_TRUE(ExamineRecords(text, [](const Warning&) {}).fault);
  const Checked relaid = CheckRelaid(text, 250);
  EXPECT_FALSE(relaid.checked.fault);
  EXPECT_EQ(relaid.checked.form.width, AddressWidth::kS2);
}

TEST(RelaidCheck, WithoutTheOptionNothingChanges) {
  const std::string text =
      Lines({"", WithWrongChecksum(HexRecord(0, 0, {1})), "; notes", ":00000001FF"});
  const RecordsChecked checked = ExamineRecords(text, [](const Warning& w) {
    EXPECT_EQ(w.line, 2u);
  });
  EXPECT_FALSE(checked.fault);
}

}  // namespace
}  // namespace ostrel
