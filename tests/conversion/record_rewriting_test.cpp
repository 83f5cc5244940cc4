#include "conversion/record_rewriting.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "interfaces/text_piece.h"
#include "support/hex_records.h"
#include "support/string_sink.h"
#include "support/text_helpers.h"
#include "support/whole_check.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

using testing::SRecordIsValid;
using testing::Visible;
using testing::WithDiskLineEnds;
using namespace std::string_view_literals;

using testing::StringSink;

struct Outcome {
  std::optional<Error> fault;
  std::vector<Warning> warnings;
  std::string converted;  // only when there is no fault
};

// What the run does with a text: check it, then convert it.
Outcome Convert(std::string_view text) {
  Outcome outcome;
  outcome.fault = testing::CheckWhole(text, [&](const Warning& w) { outcome.warnings.push_back(w); }).fault;
  if (!outcome.fault) {
    StringSink sink;
    RewriteRecords(text, sink);
    outcome.converted = sink.text;
    // Written for the disk, the same text with CR LF line ends.
    StringSink disk;
    RewriteRecords(text, disk, {}, LineEnds::kDisk);
    EXPECT_EQ(disk.text, WithDiskLineEnds(sink.text));
  }
  return outcome;
}

constexpr std::string_view kNoEndRecord =
    "the input has no end record (type 01), so the output has none";

// Converted without a fault or a warning; most of the texts here leave the
// end record out, or hold lines that are not records, and the warnings
// about that are not what they show.
std::string ConvertClean(std::string_view text) {
  Outcome outcome = Convert(text);
  EXPECT_FALSE(outcome.fault) << outcome.fault->message;
  std::erase_if(outcome.warnings, [](const Warning& w) {
    return w.message == kNoEndRecord ||
           w.message.find(" before the end record ") != std::string::npos;
  });
  EXPECT_TRUE(outcome.warnings.empty()) << outcome.warnings.front().message;
  return outcome.converted;
}

// An Intel HEX data record with the right checksum.
std::string DataRecord(unsigned address, const std::vector<unsigned>& bytes) {
  return testing::HexRecord(0, address, bytes);
}

std::vector<unsigned> Bytes(unsigned count, unsigned first = 0) {
  std::vector<unsigned> bytes;
  for (unsigned i = 0; i < count; ++i) bytes.push_back((first + i) & 0xFF);
  return bytes;
}

// Every line of a converted text is a valid S-record.
void ExpectValidSRecords(std::string_view converted) {
  std::size_t start = 0;
  while (start < converted.size()) {
    std::size_t end = converted.find('\n', start);
    if (end == std::string_view::npos) end = converted.size();
    EXPECT_TRUE(SRecordIsValid(converted.substr(start, end - start)))
        << Visible(converted.substr(start, end - start));
    start = end + 1;
  }
}

TEST(RecordRewriting, WorkedExample) {
  const std::string input = std::string(
      ":18010000000102030405060708090A0B0C0D0E0F1011121314151617D3\n"
      ":0501180012345678CC02\n"
      ":00000001FF\n");
  const std::string converted = ConvertClean(input);
  EXPECT_EQ(Visible(converted),
            "S11B0100000102030405060708090A0B0C0D0E0F1011121314151617CF\n"
            "S108011812345678CCFE\n"
            "S9030000FC\n");
  ExpectValidSRecords(converted);
}

// The conversion as the original in-place scan does it, positions fixed
// relative to each colon. It is right only for files of 24-byte records, a
// shorter last one and the end record, which is what it is kept for here.
std::string PositionalConversion(std::string text) {
  auto adjust = [&](std::size_t at, int delta) {
    unsigned value = testing::HexByte(text, at);
    value = (value + 256 + static_cast<unsigned>(delta)) % 256;
    static constexpr char kHex[] = "0123456789ABCDEF";
    text[at] = kHex[value >> 4];
    text[at + 1] = kHex[value & 15];
  };
  for (std::size_t scan = 0; scan < text.size(); ++scan) {
    if (text[scan] != ':') continue;
    const std::size_t p = scan;
    if (text[p + 2] == '8') {
      text.replace(p, 3, "S11B");
      text.erase(p + 8, 2);
      adjust(p + 56, -4);
      continue;
    }
    text.erase(p + 7, 2);
    adjust(p + 1, +3);
    text.replace(p, 1, "S1");
    do {
      ++scan;
    } while (scan < text.size() && text[scan] != '\n');
    if (scan < text.size()) {
      adjust(scan - 2, -4);
      text.replace(scan + 1, 11, "S9030000FC");
    }
  }
  return text;
}

TEST(RecordRewriting, FilesOfTwentyFourByteRecordsConvertAsTheyAlwaysDid) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string input;
    unsigned address = random() % 0x8000;
    const unsigned fullRecords = random() % 6;
    for (unsigned i = 0; i < fullRecords; ++i) {
      input += DataRecord(address, Bytes(24, static_cast<unsigned>(random()))) + '\n';
      address += 24;
    }
    unsigned lastCount;
    do {
      lastCount = random() % 0x30;
    } while (lastCount % 16 == 8);
    std::string last = DataRecord(address, Bytes(lastCount, static_cast<unsigned>(random())));
    // Address and data digits in lower case stay lower case either way.
    if (round % 2 == 1) {
      for (std::size_t i = 3; i + 2 < last.size(); ++i) last[i] = static_cast<char>(std::tolower(last[i]));
    }
    input += last + "\n:00000001FF\n";
    const std::string text = std::string(input);
    EXPECT_EQ(Visible(ConvertClean(text)), Visible(PositionalConversion(text))) << Visible(text);
  }
}

TEST(RecordRewriting, SixteenByteRecordsInTheMiddleAreConvertedWhole) {
  const std::string input = std::string(DataRecord(0x0000, Bytes(16)) + "\n" +
                                DataRecord(0x0010, Bytes(16, 16)) + "\n" +
                                DataRecord(0x0020, Bytes(5, 32)) + "\n:00000001FF\n");
  const std::string converted = ConvertClean(input);
  EXPECT_EQ(Visible(converted),
            "S1130000000102030405060708090A0B0C0D0E0F74\n"
            "S1130010101112131415161718191A1B1C1D1E1F64\n"
            "S108002020212223242D\n"
            "S9030000FC\n");
  ExpectValidSRecords(converted);
}

TEST(RecordRewriting, RecordLengthsEndingInEightGetTheirOwnCount) {
  for (unsigned count : {8u, 0x28u, 0x38u, 0xF8u}) {
    const std::string converted =
        ConvertClean(std::string(DataRecord(0x1000, Bytes(count)) + "\n:00000001FF\n"));
    const std::string firstLine = converted.substr(0, converted.find('\n'));
    EXPECT_EQ(testing::HexByte(firstLine, 2), count + 3);
    EXPECT_TRUE(SRecordIsValid(firstLine)) << firstLine;
    EXPECT_EQ(Visible(converted.substr(firstLine.size())), "\nS9030000FC\n");
  }
}

TEST(RecordRewriting, EndRecordAfterAFullRecordBecomesTheS9Record) {
  const std::string converted = ConvertClean(std::string(DataRecord(0, Bytes(24)) + "\n:00000001FF\n"));
  EXPECT_EQ(Visible(converted.substr(converted.find('\n'))), "\nS9030000FC\n");
  ExpectValidSRecords(converted);
}

TEST(RecordRewriting, NothingIsInvented) {
  // No end record, no S9 record; an end record alone gives the S9 record
  // alone. A record written always ends its line.
  EXPECT_EQ(Visible(ConvertClean(std::string(":0501180012345678CC02\n"))), "S108011812345678CCFE\n");
  EXPECT_EQ(Visible(ConvertClean(std::string(":0501180012345678CC02"))), "S108011812345678CCFE\n");
  EXPECT_EQ(Visible(ConvertClean(std::string(":00000001FF\n"))), "S9030000FC\n");
  EXPECT_EQ(Visible(ConvertClean(std::string(":00000001FF"))), "S9030000FC\n");
  EXPECT_EQ(ConvertClean(""), "");
}

TEST(RecordRewriting, CountsAndChecksumsAreComputedInUpperCaseWithALeadingZero) {
  struct Case {
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {":0000000000", "S1030000FC"},  // count 00 gives 03; checksum 00 gives FC
      {":0C000000000000000000000000000000F4", "S10F0000000000000000000000000000F0"},
      {":01000000FC03", "S1040000FCFF"},  // checksum 03 gives FF
      {":01000000FD02", "S1040000FDFE"},
      {":01000000FE01", "S1040000FEFD"},
      {":01000000FF00", "S1040000FFFC"},  // checksum 00 gives FC
      {":02abcd00ef0196", "S105abcdef0192"},  // lower case moves as it stands
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertClean(c.input), c.output + std::string(1, '\n')) << c.input;
    EXPECT_TRUE(SRecordIsValid(c.output)) << c.output;
  }
}

TEST(RecordRewriting, LongestDataRecordFitsAnS1Record) {
  const std::string record = DataRecord(0x2000, Bytes(252));
  const std::string converted = ConvertClean(record);
  EXPECT_EQ(converted.substr(0, 8), "S1FF2000");
  ExpectValidSRecords(converted);
}

TEST(RecordRewriting, TextAroundRecordsPassesThrough) {
  const std::string input = std::string(
      "listing of demo\n"
      "\n"
      "  :0501180012345678CC02 \t \n"  // blanks and tabs around a record go
      "\t:020000040000FA\n"             // an address record leaves no line
      ":00000001FF  \n"
      "after the end\n");
  EXPECT_EQ(Visible(ConvertClean(input)),
            "listing of demo\n"
            "\n"
            "S108011812345678CCFE\n"
            "S9030000FC\n"
            "after the end\n");
  // Text without a record is no Intel HEX file.
  const Outcome none = Convert(std::string("no records here\n"));
  ASSERT_TRUE(none.fault);
  EXPECT_EQ(none.fault->message, "no Intel HEX record in the file");
  // Text that is not a record keeps its lack of a line end.
  EXPECT_EQ(Visible(ConvertClean(std::string(":00000001FF\nlast"))), "S9030000FC\nlast");
}

TEST(RecordRewriting, TextLongerThanAPieceKeepsEveryLineEnd) {
  // Line ends fall on every place of a piece's end, before the end record
  // and after it, in both forms of line end (see Convert).
  std::string lines;
  for (std::size_t i = 0; lines.size() < 2 * kTextPieceSize + 100; ++i) {
    lines += std::string(i % 7, 'x') + '\n';
  }
  const std::string records = DataRecord(0x0100, {1, 2, 3}) + '\n';
  const std::string text = lines + records + ":00000001FF" + '\n' + lines + "tail";
  EXPECT_EQ(ConvertClean(text), lines + "S1060100010203F2" + '\n' + "S9030000FC" +
                                    '\n' + lines + "tail");
}

TEST(RecordRewriting, TheEndRecordEndsTheRecords) {
  // A comment after the end record may hold a colon; it is not a record.
  const std::string comments = std::string(
      ":0501180012345678CC02\n:00000001FF\n;PIC16F877\n;CRC=2B13  CREATED=\"04-Kas-21 16:08\"\n");
  EXPECT_EQ(Visible(ConvertClean(comments)),
            "S108011812345678CCFE\nS9030000FC\n;PIC16F877\n;CRC=2B13  CREATED=\"04-Kas-21 16:08\"\n");

  // Records after it are neither checked nor converted, and have no say in
  // the width or the start address: one warning counts them.
  const std::string after = std::string(":00000001FF\n;source\n:0400000512345678E3\n:02000004FFFFFC\n"
                                "  :0501180012345678CC03 junk\n:bad\n");
  const Outcome outcome = Convert(after);
  ASSERT_FALSE(outcome.fault);
  EXPECT_EQ(Visible(outcome.converted), "S9030000FC" + Visible(after.substr(11)));
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_EQ(outcome.warnings[0].line, 3u);
  EXPECT_EQ(outcome.warnings[0].message,
            "4 records after the end record (line 1) are left as they stand");
  const Outcome one = Convert(std::string(":00000001FF\n:00000001FF"));
  ASSERT_EQ(one.warnings.size(), 1u);
  EXPECT_EQ(one.warnings[0].message, "1 record after the end record (line 1) is left as it stands");
  EXPECT_EQ(Visible(one.converted), "S9030000FC\n:00000001FF");
}

TEST(RecordRewriting, WrongChecksumIsConvertedAndWarnedAbout) {
  const Outcome outcome = Convert(std::string("\n:0501180012345678CC03\n:00000001FF\n"));
  ASSERT_FALSE(outcome.fault);
  // The wrong checksum stays wrong, so a loader still rejects the record.
  EXPECT_EQ(Visible(outcome.converted), "\nS108011812345678CCFF\nS9030000FC\n");
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_EQ(outcome.warnings[0].line, 2u);
  EXPECT_EQ(outcome.warnings[0].message, "checksum 03 does not match the record (02 expected)");
}

TEST(RecordRewriting, RecordsThatWouldConvertWronglyAreRefused) {
  struct Case {
    std::string_view input;
    std::size_t line;
    const char* message;
  };
  const std::string tooLong = testing::HexRecord(0, 0, std::vector<unsigned>(253, 1)) + "\n";
  const Case cases[] = {
      {"\n:1G01180012345678CC02\n", 2, "byte count \"1G\" is not two hexadecimal digits"},
      {": 501180012345678CC02\n", 1, "byte count \" 5\" is not two hexadecimal digits"},
      {":050118+012345678CC02\n", 1, "record type \"+0\" is not two hexadecimal digits"},
      {":0501180012345678CCG2\n", 1, "checksum \"G2\" is not two hexadecimal digits"},
      {":0501180012345678CC\n", 1, "record ends before its checksum"},
      {":0501180012345678CC0", 1, "record ends before its checksum"},
      {":05\n", 1, "record ends before its checksum"},
      {"note:\n", 1, "record ends before its checksum"},
      {":05011\n", 1, "record ends before its checksum"},
      {":0501X80012345678CC02\n", 1, "address \"01X8\" is not four hexadecimal digits"},
      {":05011800123456Z8CC02\n", 1, "data byte 4 \"Z8\" is not two hexadecimal digits"},
      {tooLong, 1, "data record of 253 bytes does not fit an S1 record (252 at most)"},
      {":FD0000000102\n", 1, "record ends before its checksum"},
      {":03000004080000F1\n", 1, "record type 04 (extended linear address) needs 2 data bytes, not 3"},
      {":0100000210ED\n", 1, "record type 02 (extended segment address) needs 2 data bytes, not 1"},
      {":020000030000FB\n", 1, "record type 03 (start segment address) needs 4 data bytes, not 2"},
      {":050000050000000000F6\n", 1, "record type 05 (start linear address) needs 4 data bytes, not 5"},
      {":00000006FA\n", 1, "unknown record type 06"},
      {"ok\n:0501180012345678CC02\n:05011800123\x00" "5678CC02\n"sv, 3,
       "byte with code 0 in the text"},
      {"before\x00 any record\n"sv, 1, "byte with code 0 in the text"},
      // Around a record that is right, before its colon and after its checksum.
      {"ok\nx\x00:0501180012345678CC02\n"sv, 2, "byte with code 0 in the text"},
      {":0501180012345678CC02 then\x00\n"sv, 1, "byte with code 0 in the text"},
      // Nothing is checked after the end record but the bytes the text
      // cannot hold: 0x00 and 0x1E.
      {":00000001FF\nnotes\x00\n"sv, 2, "byte with code 0 in the text"},
      {"ab\x1E" "c\n", 1, "byte with code 1E in the text; inside the program it stands for a line end"},
      {":050118001234\x1E" "678CC02\n", 1,
       "byte with code 1E in the text; inside the program it stands for a line end"},
      {":00000001FF\n\x1E\n", 2,
       "byte with code 1E in the text; inside the program it stands for a line end"},
      // A record's line holds the record alone, blanks and tabs apart.
      {"\n :0501180012345678CC02000000\n", 2,
       "\"000000\" after the checksum; a record's line holds the record alone"},
      {":0501180012345678CC02 ;end \n", 1,
       "\";end\" after the checksum; a record's line holds the record alone"},
      {"x\t:0501180012345678CC02\n", 1, "\"x\" before the colon; a record's line holds the record alone"},
      {":00000001FF\x7F\n", 1, "\"\\x7F\" after the checksum; a record's line holds the record alone"},
      {":0000000AF6\n", 1,
       "record type 0A: a file with images for several boards; split it into one file per board first"},
      {":0000000DF3\n", 1,
       "record type 0D: a file with images for several boards; split it into one file per board first"},
      {":0000000EF2\n", 1, "unknown record type 0E"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Convert(std::string(c.input));
    ASSERT_TRUE(outcome.fault) << c.input;
    EXPECT_EQ(outcome.fault->line, c.line) << c.input;
    EXPECT_EQ(outcome.fault->message, c.message) << c.input;
  }
}

// A message quotes at most 40 characters of what stands around a record,
// then an ellipsis and the length of the line; up to 40 it quotes it all.
TEST(RecordRewriting, ALongStrayTextIsQuotedByItsStart) {
  const std::string record = ":0501180012345678CC02";
  const std::string holds = "; a record's line holds the record alone";
  const std::string forty(40, '0');
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    std::string line;
    std::string message;
  };
  const Case cases[] = {
      {record + forty, "\"" + forty + "\" after the checksum" + holds},
      {record + "  " + forty + "1\t", "\"" + forty + "\"" + ellipsis +
                                           " after the checksum (a line of 65 characters)" + holds},
      {std::string(1000, 'x') + record,
       "\"" + std::string(40, 'x') + "\"" + ellipsis + " before the colon (a line of 1021 characters)" +
           holds},
      // A control character is one character, shown as its code.
      {record + "\x01" + forty, "\"\\x01" + forty.substr(1) + "\"" + ellipsis +
                                   " after the checksum (a line of 62 characters)" + holds},
      // A character of two bytes in UTF-8 that the cut would split is left out whole.
      {record + std::string(39, 'a') + "\xC3\xA9" + "b", "\"" + std::string(39, 'a') + "\"" +
                                                            ellipsis +
                                                            " after the checksum (a line of 63 characters)" +
                                                            holds},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Convert(c.line + '\n');
    ASSERT_TRUE(outcome.fault) << c.line;
    EXPECT_EQ(outcome.fault->line, 1u);
    EXPECT_EQ(outcome.fault->message, c.message);
  }
}

TEST(RecordRewriting, UncheckedBadRecordsPassThroughUnchanged) {
  // The rewriting never reads past a record it cannot place.
  StringSink sink;
  const std::string text = std::string(":0501\n:FF000000\n:0501180012345678CC02\n");
  RewriteRecords(text, sink);
  EXPECT_EQ(Visible(sink.text), ":0501\n:FF000000\nS108011812345678CCFE\n");
}

// A record of 16 bytes, the length the rewriting copies in fixed moves,
// with a line end or another control byte at any place of it, after
// records of its shape: the lines it makes pass through unchanged.
TEST(RecordRewriting, UncheckedRecordsCutAnywherePassThroughUnchanged) {
  const std::string good = DataRecord(0x20, Bytes(16));
  const std::string before = DataRecord(0, Bytes(16)) + "\n" + DataRecord(0x10, Bytes(16)) + "\n";
  StringSink clean;
  RewriteRecords(before, clean);
  for (std::size_t at = 1; at < good.size(); ++at) {
    for (const char damage : {'\r', '\n', '\t', '\x01'}) {
      std::string line = good;
      line[at] = damage;
      StringSink sink;
      RewriteRecords(before + line + "\n", sink);
      // A lone CR becomes an LF; one before the LF makes a CR LF.
      if (damage == '\r' && at + 1 < line.size()) line[at] = '\n';
      if (damage == '\r' && at + 1 == line.size()) line.pop_back();
      EXPECT_EQ(Visible(sink.text), Visible(clean.text + line + "\n")) << at;
    }
  }
}

}  // namespace
}  // namespace ostrel
