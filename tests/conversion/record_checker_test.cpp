// The check pass gives the same verdict and the same warnings however the
// text comes in: whole, in pieces cut anywhere, or followed by the checking
// threads while it is read, in shares that they survey side by side.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/hex_record.h"
#include "conversion/record_rewriting.h"
#include "interfaces/text_piece.h"
#include "conversion/shared_check.h"
#include "run/worker_pool.h"
#include "support/hex_records.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

using testing::HexRecord;

struct Verdict {
  RecordsChecked checked;
  std::vector<Warning> warnings;
};

void ExpectSame(const Verdict& got, const Verdict& whole, const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(got.checked.fault.has_value(), whole.checked.fault.has_value());
  if (whole.checked.fault) {
    EXPECT_EQ(got.checked.fault->line, whole.checked.fault->line);
    EXPECT_EQ(got.checked.fault->message, whole.checked.fault->message);
  } else {
    EXPECT_EQ(got.checked.form.width, whole.checked.form.width);
    EXPECT_EQ(got.checked.form.start, whole.checked.form.start);
  }
  ASSERT_EQ(got.warnings.size(), whole.warnings.size());
  for (std::size_t i = 0; i < whole.warnings.size(); ++i) {
    EXPECT_EQ(got.warnings[i].line, whole.warnings[i].line);
    EXPECT_EQ(got.warnings[i].message, whole.warnings[i].message);
  }
}

Verdict Whole(const std::string& text, const OutputOptions& options = {}) {
  Verdict verdict;
  RecordChecker checker(options);
  checker.Examine(text, true, [&](const Warning& w) { verdict.warnings.push_back(w); });
  verdict.checked = checker.Result();
  return verdict;
}

// The program's own form, and the records laid out again, under which a
// wrong checksum refuses and the lines without a record are counted.
std::vector<OutputOptions> EachCheck() {
  OutputOptions relaid;
  relaid.recordBytes = 16;
  return {OutputOptions{}, relaid};
}

using testing::WithWrongChecksum;

// A linear base in the middle, a start address, wrong checksums, text
// around records, and the texts that end in each kind of fault.
std::vector<std::pair<std::string, std::string>> Texts() {
  const char eol = '\n';
  std::string based;
  for (unsigned i = 0; i < 40; ++i) {
    if (i == 17) based += HexRecord(4, 0, {0x01, 0x00}) + eol;
    std::string record = HexRecord(0, i * 16, std::vector<unsigned>(16, i));
    based += (i % 7 == 3 ? WithWrongChecksum(record) : record) + eol;
    if (i == 30) based += "comment, no record" + std::string(1, eol) + eol;
  }
  based += HexRecord(5, 0, {0x08, 0x00, 0x01, 0x00}) + eol + ":00000001FF" + eol;
  std::string late = based;
  late.insert(late.size() / 2, std::string(":10000000ZZ") + eol);
  std::string zero = based;
  zero[zero.size() * 3 / 4] = '\0';
  // Before the end record, which ends the records.
  const std::string beforeEnd = based.substr(0, based.size() - 12);
  std::string tooLong = beforeEnd + HexRecord(0, 0, std::vector<unsigned>(252, 1)) + eol;
  std::string unended = beforeEnd + HexRecord(0, 0x40, {1, 2, 3});
  // Records going back, a second start address, and records after the end.
  std::string outOfOrder;
  for (unsigned i = 0; i < 40; ++i) {
    outOfOrder += HexRecord(0, (i * 37 % 40) * 32, std::vector<unsigned>(16, i)) + eol;
    if (i == 20) outOfOrder += HexRecord(5, 0, {0, 0, 0, i}) + eol;
  }
  outOfOrder += HexRecord(0, 0x108, {1, 2}) + eol + HexRecord(5, 0, {0, 0, 1, 0}) + eol;
  outOfOrder += ":00000001FF" + std::string(1, eol) + ";notes: two" + eol + "  :1000" + eol +
                HexRecord(0, 0x108, {1, 2}) + eol;
  // Lines without a record among records that are right, which the check
  // counts when the records are laid out again.
  std::string commented;
  for (unsigned i = 0; i < 40; ++i) {
    commented += HexRecord(0, i * 16, std::vector<unsigned>(16, i)) + eol;
    if (i % 9 == 4) commented += std::string(i % 2 == 0 ? "; a comment" : "") + eol;
  }
  commented += ":00000001FF" + std::string(1, eol) + eol + "after" + eol;
  // A line far longer than a piece or a share, between records.
  const std::string longLine = HexRecord(0, 0, {1, 2}) + eol + std::string(20000, 'A') + eol +
                               HexRecord(0, 0x10, {3}) + eol + ":00000001FF" + eol;
  return {{"based", based}, {"commented", commented}, {"late fault", late}, {"code 0", zero},
          {"too long for S3", tooLong}, {"last line unended", unended},
          {"out of order", outOfOrder}, {"long line", longLine}};
}

TEST(RecordChecker, PiecesCutAnywhereGiveTheWholeVerdict) {
  std::mt19937 random(3);
  for (const OutputOptions& options : EachCheck()) {
    for (const auto& [name, text] : Texts()) {
      const Verdict whole = Whole(text, options);
      for (int round = 0; round < 20; ++round) {
        Verdict pieces;
        RecordChecker checker(options);
        auto warn = [&](const Warning& w) { pieces.warnings.push_back(w); };
        for (std::size_t at = 0; at < text.size();) {
          at = std::min(text.size(), at + random() % 200);
          checker.Examine(std::string_view(text).substr(0, at), false, warn);
        }
        checker.Examine(text, true, warn);
        pieces.checked = checker.Result();
        ExpectSame(pieces, whole, name);
      }
    }
  }
}

// A line that grows over many looks is searched for its end once: each
// look searches only what came since the one before. Line ends written
// over what was looked at already, and taken back before the line ends,
// would cut the line if a look searched it again, and move the line of
// the warning after it.
TEST(RecordChecker, AGrowingLineIsSearchedOnce) {
  const char eol = '\n';
  const std::string head = HexRecord(0, 0, {1, 2}) + eol;
  const std::string text =
      head + std::string(64 * 1024, 'A') + eol + WithWrongChecksum(HexRecord(0, 0x10, {3})) + eol +
      ":00000001FF" + eol;
  const std::size_t lineEnd = text.find(eol, head.size());
  const Verdict whole = Whole(text);
  auto follow = [&](auto&& advance) {
    std::string read = text;
    std::size_t at = head.size() + 1;
    for (; at + 1000 < lineEnd; at += 1000) {
      advance(std::string_view(read).substr(0, at));
      // What that look saw of the unended line, but its first character.
      for (std::size_t i = head.size() + 1; i < at; ++i) read[i] = eol;
    }
    for (std::size_t i = head.size() + 1; i < at; ++i) read[i] = text[i];
    return read;
  };
  {
    Verdict looked;
    RecordChecker checker;
    auto warn = [&](const Warning& w) { looked.warnings.push_back(w); };
    const std::string read =
        follow([&](std::string_view part) { checker.Examine(part, false, warn); });
    checker.Examine(read, true, warn);
    looked.checked = checker.Result();
    ExpectSame(looked, whole, "examined");
  }
  {
    // Without threads the shares are surveyed on the calling thread.
    Verdict shared;
    RecordChecker checker;
    WorkerPool pool(0);
    PartThreads parts(pool, 0);
    const std::string read = follow([](std::string_view) {});
    auto warn = [&](const Warning& w) { shared.warnings.push_back(w); };
    CheckInShares(read, checker, parts, 64, warn);
    checker.Examine(read, true, warn);
    shared.checked = checker.Result();
    ExpectSame(shared, whole, "in shares without threads");
  }
}

TEST(SharedCheck, SharesSurveyedSideBySideGiveTheWholeVerdict) {
  // Many wrong checksums, each warned of in its place.
  std::string manyWarnings;
  for (unsigned i = 0; i < 3000; ++i) {
    manyWarnings += WithWrongChecksum(HexRecord(0, i % 4096 * 16, {i & 0xFF})) + '\n';
  }
  // Long plain stretches, which the checker takes whole, between a base, a
  // record going back and a wrong checksum, which it must look at.
  std::string stretches;
  for (unsigned i = 0; i < 600; ++i) {
    if (i == 200) stretches += HexRecord(4, 0, {0x00, 0x01}) + '\n';
    const unsigned address = i == 400 ? 0x0100 : i % 200 * 16 + 0x1000;
    const std::string record = HexRecord(0, address, std::vector<unsigned>(16, i & 0xFF));
    stretches += (i == 500 ? WithWrongChecksum(record) : record) + '\n';
  }
  stretches += ":00000001FF" + std::string(1, '\n');
  auto texts = Texts();
  texts.emplace_back("many warnings", manyWarnings);
  texts.emplace_back("plain stretches", stretches);
  // Between plain records, what a survey of a share must leave to the
  // checker, and what it may take whole.
  auto data = [](unsigned address, std::size_t bytes) {
    return HexRecord(0, address, std::vector<unsigned>(bytes, 0xA5)) + '\n';
  };
  const std::string linear = HexRecord(4, 0, {0x08, 0x00}) + '\n';
  const std::string edges[] = {
      data(0x20, 16) + data(0x10, 16),                               // going back
      data(0x10, 16) + data(0x1F, 1),                                // overlapping
      data(0x10, 0) + data(0x10, 1),                                 // an empty record's byte
      data(0xFFF8, 9),                                               // past the window
      data(0xFFF0, 16) + linear + data(0, 16),                       // the window's last byte
      data(0, 251) + data(0x200, 250),                               // too long for S3
      linear + data(0x20, 16) + data(0, 1),                          // back under a base
      HexRecord(4, 0, {0, 2}) + '\n' + data(0, 16) + linear + data(0, 1),  // back across
      HexRecord(2, 0, {0x12, 0x34}) + '\n' + data(0x10, 16),         // a segment base
      HexRecord(5, 0, {0, 0, 1, 0}) + '\n',                          // a start record
      ":0100100041ae\n",                                            // lower-case digits
      " " + data(0x3000, 4),                                         // a blank before
      data(0x3000, 4).substr(0, 12) + '\n',                          // a short record
  };
  for (const std::string& edge : edges) {
    std::string text;
    for (unsigned i = 0; i < 40; ++i) text += data(0x1000 + 16 * i, 16);
    text += edge;
    for (unsigned i = 0; i < 40; ++i) text += data(0x4000 + 16 * i, 16);
    texts.emplace_back("edge " + edge, text + ":00000001FF\n");
  }
  for (const OutputOptions& options : EachCheck()) {
    for (const int threads : {1, 4}) {
      for (const std::size_t shareSize : {std::size_t{1}, std::size_t{300}, kTextPieceSize}) {
        for (const auto& [name, text] : texts) {
          SCOPED_TRACE(std::to_string(threads) + " threads, shares of " +
                       std::to_string(shareSize) + ", record bytes " +
                       std::to_string(options.recordBytes));
          const Verdict whole = Whole(text, options);
          Verdict shared;
          RecordChecker checker(options);
          auto warn = [&](const Warning& w) { shared.warnings.push_back(w); };
          {
            WorkerPool pool(threads);
            PartThreads parts(pool, threads);
            CheckInShares(text, checker, parts, shareSize, warn);
          }
          checker.Examine(text, true, warn);
          shared.checked = checker.Result();
          ExpectSame(shared, whole, name);
        }
      }
    }
  }
}

// A text that holds no record but S-records was converted already, and
// the refusal says so; text that only looks like them is not.
TEST(RecordChecker, SaysWhenTheTextHoldsSRecordsAlready) {
  struct Case {
    std::string_view line;
    bool holds;
  };
  const Case cases[] = {
      {"S00600004844521B", true},           // a header, "HDR"
      {"S107000001020304EE", true},         // data, 16-bit address
      {"S20801000001020304EC", true},       // data, 24-bit address
      {"S30900010000010203047", false},     // an odd number of digits
      {"S5030001FB", true},                 // a count
      {"S9030000FC", true},                 // an end record
      {" \tS9030000FC \t", true},           // blanks around it
      {"s9030000fc", false},                // the type letter is upper case
      {"S9030000FD", false},                // a wrong checksum
      {"S9040000FC", false},                // a count that the digits do not fill
      {"S9010000", false},                  // a count too small for the address
      {"S1070000 notes", false},
      {"SA030000FC", false},
      {"S9", false},
  };
  for (const Case& c : cases) {
    const Verdict verdict = Whole("\n" + std::string(c.line) + "\nS9030000FC\n");
    ASSERT_TRUE(verdict.checked.fault) << c.line;
    EXPECT_EQ(verdict.checked.fault->message,
              std::string("no Intel HEX record in the file") +
                  (c.holds ? "; it holds S-records already" : ""))
        << c.line;
  }
}

// A record among records of its own shape, the commonest length (16 bytes)
// and those beside it: a fault at any place of its digits gives the
// verdict that reading the record by its fields gives.
TEST(RecordChecker, AFaultAtAnyPlaceOfARecordOfTheLinesShape) {
  for (const std::size_t bytes : {15u, 16u, 17u}) {
    for (const char* eol : {"\r\n", "\n"}) {
      const auto record = [&](unsigned i) {
        return HexRecord(0, i * 32, std::vector<unsigned>(bytes, i * 7));
      };
      const std::string good = record(2);
      for (std::size_t at = 1; at < good.size(); ++at) {
        for (const char damage : {'g', 'G', '/', '@', '`', ':', '\xB0', '*'}) {
          std::string line = good;
          // '*' stands for a digit changed into another, among the data or
          // the checksum, which only makes the checksum wrong.
          if (damage == '*' && at < 9) continue;
          line[at] = damage != '*' ? damage : good[at] == '0' ? '1' : '0';
          const std::string text = record(0) + eol + record(1) + eol + line + eol + record(3) +
                                   eol + ":00000001FF" + eol;
          SCOPED_TRACE(line + " of " + std::to_string(bytes) + " bytes");
          const Verdict verdict = Whole(text);
          const Result<ostrel::HexRecord> read = ReadHexRecord(line);
          if (!read) {
            ASSERT_TRUE(verdict.checked.fault);
            EXPECT_EQ(verdict.checked.fault->line, 3u);
            EXPECT_EQ(verdict.checked.fault->message, read.error().message);
            continue;
          }
          ASSERT_FALSE(verdict.checked.fault) << verdict.checked.fault->message;
          ASSERT_EQ(verdict.warnings.size(), 1u);
          EXPECT_EQ(verdict.warnings[0].line, 3u);
          EXPECT_EQ(verdict.warnings[0].message,
                    "checksum " + HexByteText(HexPairValue(line, line.size() - 2)) +
                        " does not match the record (" + HexByteText(read->expectedChecksum) +
                        " expected)");
        }
      }
    }
  }
}

}  // namespace
}  // namespace ostrel
