// What the output options do to the converted records: a forced width, an
// offset, a start address, the count record, LF line ends; and what they
// refuse, at its line, before anything is written.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "conversion/s_records.h"
#include "conversion/record_rewriting.h"
#include "conversion/shared_check.h"
#include "run/worker_pool.h"
#include "support/hex_records.h"
#include "support/string_sink.h"
#include "support/text_helpers.h"

namespace ostrel {
namespace {

using testing::Lines;
using testing::SRecordIsValid;
using testing::Visible;

std::string Data(unsigned address, const std::vector<unsigned>& bytes) {
  return testing::HexRecord(0, address, bytes);
}
std::string Linear(unsigned upper) { return testing::HexRecord(4, 0, {upper >> 8, upper & 0xFF}); }
std::string Segment(unsigned segment) {
  return testing::HexRecord(2, 0, {segment >> 8, segment & 0xFF});
}
std::string StartLinear(unsigned start) {
  return testing::HexRecord(5, 0, {start >> 24, (start >> 16) & 0xFF, (start >> 8) & 0xFF, start & 0xFF});
}
const std::string kEnd = ":00000001FF";

// This and the helpers below set one option and leave the others at their defaults, so a case
// shows the effect of that option alone. Cases that need two set the second afterwards.
OutputOptions Width(AddressWidth width) {
  OutputOptions options;
  options.width = width;
  return options;
}
// The offset is signed and 64 bits wide, as the cases pass both -0x10000 and 0xFFFF0000, which no
// 32-bit type holds together.
OutputOptions Offset(std::int64_t offset) {
  OutputOptions options;
  options.offset = offset;
  return options;
}
OutputOptions Start(std::uint32_t start) {
  OutputOptions options;
  options.start = start;
  return options;
}
OutputOptions Counted() {
  OutputOptions options;
  options.count = true;
  return options;
}

// On a fault the text stays empty, but the warnings given up to then are kept.
struct Converted {
  std::optional<Error> fault;
  std::vector<Warning> warnings;
  std::string text;  // as the run writes it, the closing lines after the text
};

// Checked and rewritten as the run does it, with EolChar line ends.
Converted Convert(const std::string& text, const OutputOptions& options) {
  Converted converted;
  // The options go to the checker alone. What they ask for reaches the rewriting and the closing
  // lines through the form in its result.
  RecordChecker checker(options);
  checker.Examine(text, true, [&](const Warning& w) { converted.warnings.push_back(w); });
  const RecordsChecked checked = checker.Result();
  converted.fault = checked.fault;
  // The form is used only without a fault, so nothing is written for a text that is refused.
  if (checked.fault) return converted;
  testing::StringSink sink;
  RewriteRecords(text, sink, checked.form);
  // The closing lines have to know whether the text so far ends its last line. Empty text counts
  // as ended, or the output would begin with a blank line.
  const bool lineEnded = sink.text.empty() || sink.text.back() == '\n';
  converted.text = Visible(sink.text + ClosingLines(checked.form, LineEnds::kLf, lineEnded));
  return converted;
}

// Lines that do not begin with S, such as copied notes, are passed over. A last line without a
// line end is not looked at.
void ExpectValidSRecords(const std::string& text, const std::string& what) {
  std::size_t start = 0;
  for (std::size_t eol; (eol = text.find('\n', start)) != std::string::npos; start = eol + 1) {
    const std::string line = text.substr(start, eol - start);
    if (!line.empty() && line[0] == 'S') {
      EXPECT_TRUE(SRecordIsValid(line)) << what << ": " << line;
    }
  }
}

TEST(OutputOptions, EachOptionShapesTheRecords) {
  struct Case {
    const char* what;
    OutputOptions options;
    std::vector<std::string> lines;
    const char* output;
  };
  // With both options set, the case can tell a start moved by the offset, 1334, from the 1234 that
  // --start asks for.
  OutputOptions offsetAndStart = Offset(0x100);
  offsetAndStart.start = 0x1234;
  OutputOptions s3Counted = Width(AddressWidth::kS3);
  s3Counted.count = true;
  // The offset is added after the base: segment 0100 gives 1000, and 1000 + 4 + 8 = 100C. The
  // width follows the moved address, so 10100 less 10000 is 100 and fits S1, while an end record's
  // 4000 plus 10000 is 14000 and needs S8. The count takes in data records alone, not notes or the
  // end record, and its record is S5 in an S3 file too.
  const Case cases[] = {
      {"--s2 on 16-bit data", Width(AddressWidth::kS2), {Data(0x0100, {0x55}), kEnd},
       "S20500010055A4\nS804000000FB\n"},
      {"--s3 on 16-bit data", Width(AddressWidth::kS3), {Data(0x0100, {0x55}), kEnd},
       "S3060000010055A3\nS70500000000FA\n"},
      {"--s1 on data that fits", Width(AddressWidth::kS1), {Data(0xFFFF, {1}), kEnd},
       "S104FFFF01FC\nS9030000FC\n"},
      {"--offset moves data and the input's start",
       Offset(0x08000000), {Data(0x0010, {0x01}), StartLinear(0x20), kEnd},
       "S3060800001001E0\nS70508000020D2\n"},
      {"--offset with no start leaves the end record at 0", Offset(0x10), {Data(0, {1}), kEnd},
       "S104001001EA\nS9030000FC\n"},
      {"--offset below the base, which stays S1",
       Offset(-0x10000), {Linear(1), Data(0x0100, {0x55}), kEnd}, "S104010055A5\nS9030000FC\n"},
      {"--offset under a segment base", Offset(0x8), {Segment(0x0100), Data(0x0004, {0x77}), kEnd},
       "S104100C7768\nS9030000FC\n"},
      {"--offset moves the end record's own address", Offset(0x10000), {":00400001BF"},
       "S804014000BA\n"},
      {"--start replaces the input's start, and no offset moves it", offsetAndStart,
       {StartLinear(0x20), kEnd}, "S9031234B6\n"},
      {"--start widens the records", Start(0x123456), {Data(0, {1}), kEnd},
       "S20500000001F9\nS8041234565F\n"},
      {"--start adds an end record after the text", Start(0x1234), {Data(0, {1})},
       "S104000001FA\nS9031234B6\n"},
      {"--count before the end record", Counted(), {Data(0, {1}), Data(1, {2}), "note", kEnd, "after"},
       "S104000001FA\nS104000102F8\nnote\nS5030002FA\nS9030000FC\nafter\n"},
      {"--count at the end without an end record", Counted(), {Data(0, {1})},
       "S104000001FA\nS5030001FB\n"},
      {"--count of no records", Counted(), {"notes", kEnd}, "notes\nS5030000FC\nS9030000FC\n"},
      {"--count in every width", s3Counted, {Data(0, {1}), kEnd},
       "S3060000000001F8\nS5030001FB\nS70500000000FA\n"},
  };
  for (const Case& c : cases) {
    const Converted converted = Convert(Lines(c.lines), c.options);
    ASSERT_FALSE(converted.fault) << c.what << ": " << converted.fault->message;
    EXPECT_EQ(converted.text, c.output) << c.what;
    // The expected strings are written by hand, so their counts and checksums are tested as well.
    ExpectValidSRecords(converted.text, c.what);
  }
}

TEST(OutputOptions, TheClosingLinesStartOnALineOfTheirOwn) {
  OutputOptions options = Start(0x10);
  options.count = true;
  // The notes have no line end, so one must be added before the count record, or it would run on
  // in the same line.
  const std::string unended = Lines({Data(0, {1})}) + "notes";
  EXPECT_EQ(Convert(unended, options).text, "S104000001FA\nnotes\nS5030001FB\nS9030010EC\n");
  // A record's line is always ended.
  EXPECT_EQ(Convert(Data(0, {1}), options).text, "S104000001FA\nS5030001FB\nS9030010EC\n");
  // With nothing before them the closing lines start at once. The count is 0, and the end record
  // is there because --start asks for one.
  EXPECT_EQ(Convert("", options).text, "S5030000FC\nS9030010EC\n");
  // Without --start the warning says what the output holds.
  const Converted noEnd = Convert(Lines({StartLinear(0x20)}), Start(0x10));
  // One warning, about the end record. The input's start 20 is not reported as lost, since --start
  // replaces it.
  ASSERT_EQ(noEnd.warnings.size(), 1u);
  EXPECT_EQ(noEnd.warnings[0].message,
            "the input has no end record (type 01); the output ends with one for the start "
            "address of --start");
}

TEST(OutputOptions, ACountAbove65535GoesIntoAnS6Record) {
  std::string text;
  // A data record with no bytes at address 0, whose checksum is 00. Such records are counted too,
  // and as they hold no bytes, 65536 of them at one address are no data given twice.
  for (unsigned i = 0; i < 65536; ++i) text += ":00000000" "00" + std::string(1, '\n');
  text += kEnd;
  const Converted converted = Convert(text, Counted());
  ASSERT_FALSE(converted.fault);
  // 65536 is 10000 in hexadecimal, one more than the two count bytes of S5 hold, so S6 carries it
  // in three. The count record still comes before the end record.
  EXPECT_TRUE(converted.text.ends_with("\nS604010000FA\nS9030000FC\n"))
      << converted.text.substr(converted.text.size() - 40);
  // The largest count for S5, and below it the largest for S6.
  EXPECT_EQ(CountRecord(65535), "S503FFFFFE");
  EXPECT_EQ(CountRecord(0xFFFFFF), "S604FFFFFFFE");
}

// Limits are judged on the last byte of a record after the offset is added. The fault stands at
// the record that breaks the limit, also when a later line would be refused too.
TEST(OutputOptions, WhatTheOptionsCannotWriteIsRefusedAtItsLine) {
  struct Case {
    const char* what;
    OutputOptions options;
    std::vector<std::string> lines;
    std::size_t line;
    const char* message;
  };
  // FFF0 and 17 bytes end at 10000, one past S1. With the offset 10, FFE0 moves to FFF0 and fits,
  // while FFF0 moves to 10000 and does not. With FFFF0000, the first byte at FFFF lands on
  // FFFFFFFF, the last address, and the second runs past it. The crossing under a segment base is
  // judged before the offset: moved by 10, the two bytes would lie at 2000F and 20010, on one side
  // of the boundary.
  const Case cases[] = {
      {"--s1: a record past FFFF", Width(AddressWidth::kS1),
       {Data(0, {1}), Data(0xFFF0, std::vector<unsigned>(17, 0)), kEnd}, 2,
       "data record ending at 00010000 does not fit an S1 record (0000FFFF at most)"},
      {"--s2: a record past FFFFFF", Width(AddressWidth::kS2), {Linear(0x0100), Data(0, {1}), kEnd}, 2,
       "data record ending at 01000000 does not fit an S2 record (00FFFFFF at most)"},
      {"--s2: a record too long for it", Width(AddressWidth::kS2),
       {Data(0, {1}), Data(0x10, std::vector<unsigned>(252, 0)), kEnd}, 2,
       "data record of 252 bytes does not fit an S2 record (251 at most)"},
      {"--s1: a start past FFFF", Width(AddressWidth::kS1), {Data(0, {1}), StartLinear(0x10000), kEnd}, 2,
       "start address 00010000 does not fit an S9 record (0000FFFF at most)"},
      {"--s1: the offset moves a record out", [] {
         OutputOptions options = Offset(0x10);
         options.width = AddressWidth::kS1;
         return options;
       }(), {Data(0xFFE0, {1}), Data(0xFFF0, {1}), kEnd}, 2,
       "data record ending at 00010000 does not fit an S1 record (0000FFFF at most)"},
      {"--offset below 0", Offset(-0x100), {Data(0x100, {1}), Data(0xFF, {1}), kEnd}, 2,
       "the offset moves the data record below address 0"},
      {"--offset past the address space", Offset(0xFFFF0000),
       {Data(0, {1}), Data(0xFFFF, {1, 2}), kEnd}, 2,
       "the offset moves the data record past the 32-bit address space"},
      {"--offset keeps the 64 KiB refusal under a segment base", Offset(0x10),
       {Segment(0x1000), Data(0xFFFF, {1, 2}), kEnd}, 2,
       "data record crosses a 64 KiB boundary under a type 02 segment base"},
      {"--offset moves the start below 0", Offset(-0x10), {Data(0x100, {1}), StartLinear(0x8), kEnd}, 2,
       "the offset moves start address 00000008 below address 0"},
      {"--offset moves the end record's start out", Offset(0xFFFFF000), {":00400001BF"}, 1,
       "the offset moves start address 00004000 past the 32-bit address space"},
      {"the earlier line counts", Width(AddressWidth::kS2),
       {StartLinear(0x01000000), Data(0x10, std::vector<unsigned>(252, 0)), kEnd}, 1,
       "start address 01000000 does not fit an S8 record (00FFFFFF at most)"},
      {"--start too wide for a forced width", [] {
         OutputOptions options = Start(0x10000);
         options.width = AddressWidth::kS1;
         return options;
       }(), {Data(0, {1}), kEnd}, 0,
       "start address 00010000 of --start does not fit an S9 record (0000FFFF at most)"},
  };
  for (const Case& c : cases) {
    const Converted converted = Convert(Lines(c.lines), c.options);
    ASSERT_TRUE(converted.fault) << c.what;
    EXPECT_EQ(converted.fault->line, c.line) << c.what;
    EXPECT_EQ(converted.fault->message, c.message) << c.what;
  }
  // A start that no end record carries is not refused: the warning names it.
  const Converted lost = Convert(Lines({StartLinear(0x10000)}), Width(AddressWidth::kS1));
  // 10000 would not fit S9, but the input has no end record and --start is not given, so no S9
  // record is written that would have to hold it.
  EXPECT_FALSE(lost.fault);
}

// The check in shares takes plain stretches whole: one with a record out of
// reach, or the record over the count, is looked at line by line, and the
// refusal comes at the same line as when the text is looked at whole.
TEST(OutputOptions, TheCheckInSharesRefusesAtTheSameLine) {
  std::string text;
  for (unsigned i = 0; i < 4000; ++i) {
    if (i % 1000 == 999) text += Linear(i / 1000 + 1) + '\n';
    text += Data(i % 1000 * 16, std::vector<unsigned>(16, i & 0xFF)) + '\n';
  }
  text += kEnd + '\n';
  OutputOptions s1 = Width(AddressWidth::kS1);
  // This offset moves base 3 to exactly 100000000, one past the 32-bit space, while the records
  // under base 2 still fit.
  OutputOptions moved = Offset(0xFFFD0000);
  OutputOptions below = Offset(-0x20);
  // The first record under the bases 1 and 3, the first record, and none.
  const std::pair<OutputOptions, std::size_t> cases[] = {
      {s1, 1001}, {moved, 3003}, {below, 1}, {Offset(0x100), 0}, {Counted(), 0}};
  for (const auto& [options, line] : cases) {
    RecordChecker whole(options);
    whole.Examine(text, true, [](const Warning&) {});
    const RecordsChecked expected = whole.Result();
    // The whole check is held to the table first, so the shares are compared with a result known
    // to be right. 0 stands for no fault.
    EXPECT_EQ(expected.fault ? expected.fault->line : 0, line);
    // A data line here is 44 characters long, so a share of 300 spans fewer than seven lines and
    // one of 4096 about 93. Neither is a multiple of 44, so share limits fall inside lines as
    // well.
    for (const std::size_t shareSize : {std::size_t{300}, std::size_t{4096}}) {
      RecordChecker checker(options);
      {
        // The parts use the pool, so they are declared after it and destroyed before it. The block
        // ends both before the checker is used again.
        WorkerPool pool(3);
        PartThreads parts(pool, 3);
        CheckInShares(text, checker, parts, shareSize, [](const Warning&) {});
      }
      // The same checker is handed the text again before its result is asked for, so the result
      // rests on both steps together.
      checker.Examine(text, true, [](const Warning&) {});
      const RecordsChecked got = checker.Result();
      // Stops here if just one of the two has a fault, as the lines below read both faults or both
      // forms.
      ASSERT_EQ(got.fault.has_value(), expected.fault.has_value());
      if (expected.fault) {
        EXPECT_EQ(got.fault->line, expected.fault->line);
        EXPECT_EQ(got.fault->message, expected.fault->message);
      } else {
        // Without a fault the shares must also agree on the form, since a wrong highest address or
        // a lost record count would change the output without any refusal.
        EXPECT_EQ(got.form.width, expected.form.width);
        EXPECT_EQ(got.form.count, expected.form.count);
        EXPECT_EQ(got.form.offset, expected.form.offset);
      }
    }
  }
}

TEST(OutputOptions, LfLineEndsReplaceEveryLineEnd) {
  const std::string text = Lines({"notes", Data(0, {1}), "", kEnd, "after"});
  testing::StringSink sink;
  // The default form means S1 records and no start, which suits this small text. The blank line
  // and the notes must come through with their line ends replaced like those of the records.
  RewriteRecords(text, sink, {}, LineEnds::kLf);
  EXPECT_EQ(sink.text, "notes\nS104000001FA\n\nS9030000FC\nafter\n");
  // A text longer than a piece, as the run's shares may be.
  const std::string longText(200000, 'x');
  // The end record has no line end here, yet the output ends with one, as a record's line is
  // always ended.
  const std::string many = Lines({longText, longText}) + kEnd;
  testing::StringSink longSink;
  RewriteRecords(many, longSink, {}, LineEnds::kLf);
  EXPECT_EQ(longSink.text, longText + "\n" + longText + "\nS9030000FC\n");
}

}  // namespace
}  // namespace ostrel
