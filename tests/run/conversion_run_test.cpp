/*
 * Runs whole conversions in memory and compares what comes out with exact text. FakeStreams
 * supplies the input, plays the dialogues and keeps the output bytes, and CollectedWarnings keeps
 * the warnings; a test fills these in, makes a WorkerPool, calls RunConversion and then looks at
 * the log, the output and the returned error. The order the tests hold the run to is input
 * dialogue, reading, closing the input, and only then the output dialogue, so that refused input
 * never gets as far as choosing an output file. Later tests add OutputOptions, and the last one
 * checks the run against RecordLayout's own writing.
 */
#include "run/conversion_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "conversion/record_layout.h"
#include "support/hex_records.h"
#include "support/string_sink.h"
#include "support/text_helpers.h"

namespace ostrel {
namespace {

using testing::Visible;

// Streams in memory: each dialogue's outcome is scripted, and every call the
// run makes is logged in order.
class FakeStreams final : public CharStreams {
 public:
  std::deque<bool> inputChoices;   // what each ChooseInputFile gives: chosen, or abandoned
  std::deque<bool> outputChoices;  // what each ChooseOutputFile gives
  std::string input;
  // Takes precedence over inputChoices: the dialogue is logged, then fails without using up a
  // scripted choice.
  bool failOnInputDialogue = false;

  std::vector<std::string> log;
  // Holds CR LF as the single kEolChar, so it cannot show which line ends were written; compare
  // disk for that.
  std::string written;  // what reached the output file
  std::string disk;     // the bytes of it that came in the disk text format
  std::string outputName = "OUT.MOT";

  Result<bool> ChooseInputFile(std::string_view ext) override {
    log.push_back("in " + std::string(ext));
    if (failOnInputDialogue) return Error{ErrorKind::kFailed, "", 0, "console ended"};
    inputOpen_ = Next(inputChoices);
    return inputOpen_;
  }
  Result<bool> ChooseOutputFile(std::string_view ext) override {
    log.push_back("out " + std::string(ext));
    outputOpen_ = Next(outputChoices);
    return outputOpen_;
  }
  std::size_t ReadBytes(char* bytes, std::size_t size) override {
    // copy gives at most what is left, so at_ never passes the end, and at the end it gives 0,
    // which tells the reader to stop.
    const std::size_t got = input.copy(bytes, size, at_);
    at_ += got;
    return got;
  }
  void WriteText(std::string_view text) override {
    // The target depends on whether an output file is open at the moment of the call. A heading
    // that itself begins with a space therefore shows two spaces in the log, as in "screen  ENTER
    // INPUT FN ".
    log.push_back((outputOpen_ ? "file " : "screen ") + std::string(text));
  }
  void WriteLineEnd() override { log.push_back(outputOpen_ ? "file eol" : "screen eol"); }
  void CloseInput() override {
    log.push_back("close input");
    inputOpen_ = false;
  }
  void WriteDiskText(std::string_view bytes) override {
    disk += bytes;
    // The bytes themselves are not logged, only that they came while no output was open; an exact
    // comparison of the log then fails. Bytes for an open file leave no entry at all, which is why
    // the expected logs go straight from "out MOT" to the close.
    if (!outputOpen_) {
      log.push_back("screen disk text");
      return;
    }
    // Each CR LF as the program's line end, so that the tests read lines.
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      // A pair is recognized only within one call. A CR or LF standing alone, as with lfLineEnds,
      // goes into written unchanged.
      const bool crLf = bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n';
      written += crLf ? kEolChar : bytes[at];
      if (crLf) ++at;
    }
  }
  void CloseOutput(bool endMark) override {
    // The end mark shows up only in this entry and never in disk, so tests of endMark must look at
    // the log.
    log.push_back(endMark ? "close output" : "close output without end mark");
    outputOpen_ = false;
  }
  std::string InputName() const override { return "IN.OBJ"; }
  std::string OutputName() const override { return outputName; }
  std::size_t InputSize() const override { return input.size(); }
  // The streams never report a failure of their own here, so an error a test sees comes from the
  // input dialogue or from the conversion.
  std::optional<Error> Failure() const override { return std::nullopt; }

 private:
  // An empty queue counts as chosen, so a test scripts only as many outcomes as it needs, and the
  // asking cannot go on forever once the script has run out.
  static bool Next(std::deque<bool>& choices) {
    if (choices.empty()) return true;
    const bool ok = choices.front();
    choices.pop_front();
    return ok;
  }
  bool inputOpen_ = false;
  bool outputOpen_ = false;
  // Neither closing nor choosing the input sets this back, so one FakeStreams serves one run; a
  // second would read nothing.
  std::size_t at_ = 0;
};

// Keeps the warnings in the order reported, which the tests rely on when they index them.
class CollectedWarnings final : public MessageSink {
 public:
  void Report(const Warning& w) override { reported.push_back(w); }
  std::vector<Warning> reported;
};

// Five bytes at 0118 become an S1 record with count 5 + 2 address bytes + 1 checksum = 08. The
// bytes 08 01 18 12 34 56 78 CC add up to 201 hex, and the complement of the low byte 01 is the
// checksum FE.
TEST(ConversionRun, AsksReadsAsksAgainAndWritesTheConvertedText) {
  FakeStreams streams;
  streams.input = std::string(":0501180012345678CC02\n:00000001FF\n");
  CollectedWarnings diagnostics;
  WorkerPool pool(WorkerPool::WorkersForThisMachine());
  EXPECT_FALSE(RunConversion(streams, diagnostics, pool));

  const std::vector<std::string> expected = {
      "screen  ENTER INPUT FN ", "screen eol", "in OBJ", "close input",
      "screen  ENTER OUTPUT FN ", "screen eol", "out MOT", "close output"};
  EXPECT_EQ(streams.log, expected);
  EXPECT_EQ(Visible(streams.written), "S108011812345678CCFE\nS9030000FC\n");
  EXPECT_TRUE(diagnostics.reported.empty());
}

TEST(ConversionRun, AnAbandonedDialogueBringsItsHeadingBack) {
  FakeStreams streams;
  // Each false costs one more heading and dialogue, so three input rounds and two output rounds
  // follow. An abandoned dialogue opens nothing and so is followed by no close.
  streams.inputChoices = {false, false, true};
  streams.outputChoices = {false, true};
  CollectedWarnings diagnostics;
  WorkerPool pool(WorkerPool::WorkersForThisMachine());
  EXPECT_FALSE(RunConversion(streams, diagnostics, pool));

  const std::vector<std::string> expected = {
      "screen  ENTER INPUT FN ",  "screen eol", "in OBJ",
      "screen  ENTER INPUT FN ",  "screen eol", "in OBJ",
      "screen  ENTER INPUT FN ",  "screen eol", "in OBJ",
      "close input",
      "screen  ENTER OUTPUT FN ", "screen eol", "out MOT",
      "screen  ENTER OUTPUT FN ", "screen eol", "out MOT",
      "close output"};
  EXPECT_EQ(streams.log, expected);
  // An empty input gives an output file with nothing written to it.
  EXPECT_EQ(streams.written, "");
}

TEST(ConversionRun, RefusedInputNeverReachesTheOutputDialogue) {
  FakeStreams streams;
  // The second record's checksum is right, so its length alone is refused. The valid record before
  // it must not reach the output either.
  streams.input = std::string(":0501180012345678CC02\n:03000004080000F1\n:00000001FF\n");
  CollectedWarnings diagnostics;
  WorkerPool pool(WorkerPool::WorkersForThisMachine());
  const auto error = RunConversion(streams, diagnostics, pool);
  ASSERT_TRUE(error);
  EXPECT_EQ(FormatError(*error),
            "ostrel: IN.OBJ:2: record type 04 (extended linear address) needs 2 data bytes, not 3");
  for (const std::string& entry : streams.log) EXPECT_NE(entry, "out MOT");
  EXPECT_EQ(streams.written, "");
}

TEST(ConversionRun, ChecksumWarningsNameTheFileAndLine) {
  FakeStreams streams;
  streams.input = std::string("\n:0501180012345678CC03\n:00000001FF\n");
  CollectedWarnings diagnostics;
  WorkerPool pool(WorkerPool::WorkersForThisMachine());
  EXPECT_FALSE(RunConversion(streams, diagnostics, pool));
  ASSERT_EQ(diagnostics.reported.size(), 1u);
  EXPECT_EQ(FormatWarning(diagnostics.reported[0]),
            "ostrel: IN.OBJ:2: warning: checksum 03 does not match the record (02 expected)");
  // The input checksum is one too high, 03 for 02, and the S1 checksum comes out one too high as
  // well, FF for FE. The damage stays visible to whoever loads the output.
  EXPECT_EQ(Visible(streams.written), "\nS108011812345678CCFF\nS9030000FC\n");
}

TEST(ConversionRun, StopsWhenTheStreamsCannotGoOn) {
  FakeStreams streams;
  streams.failOnInputDialogue = true;
  // Never used, since the failure comes first. A false result means ask again, but an Error must
  // end the run after a single heading.
  streams.inputChoices = {false};
  CollectedWarnings diagnostics;
  WorkerPool pool(WorkerPool::WorkersForThisMachine());
  const auto error = RunConversion(streams, diagnostics, pool);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "console ended");
  const std::vector<std::string> expected = {"screen  ENTER INPUT FN ", "screen eol", "in OBJ"};
  EXPECT_EQ(streams.log, expected);
}

OutputOptions RecordBytes(unsigned count) {
  OutputOptions options;
  options.recordBytes = count;
  return options;
}

TEST(ConversionRun, RecordBytesLaysTheDataOutAgainBeforeTheEndRecord) {
  FakeStreams streams;
  streams.input = std::string(
      "; built today\n"
      ":0400060012345678E2\n"
      "\n"
      ":020005009ABCA3\n"
      "  :00000001FF  \n"
      "; after the end\n"
      ":0100000001FE\n");
  CollectedWarnings diagnostics;
  WorkerPool pool(WorkerPool::WorkersForThisMachine());
  EXPECT_FALSE(RunConversion(streams, diagnostics, pool, RecordBytes(4)));
  // 9A BC and the 34 that line 2 left, to the multiple of 4 at 8, then 56 78.
  EXPECT_EQ(Visible(streams.written),
            "S10600059ABC346A\n"
            "S1050008567824\n"
            "S9030000FC\n"
            "; after the end\n"
            ":0100000001FE\n");
  ASSERT_EQ(diagnostics.reported.size(), 3u);
  EXPECT_EQ(FormatWarning(diagnostics.reported[0]),
            "ostrel: IN.OBJ:4: warning: data for 00000006 was given before, at line 2; a loader "
            "keeps the later bytes");
  EXPECT_EQ(FormatWarning(diagnostics.reported[1]),
            "ostrel: IN.OBJ:1: warning: 2 lines that hold no record (the first here) are left out, "
            "as the data is written again in records of 4 bytes");
  EXPECT_EQ(FormatWarning(diagnostics.reported[2]),
            "ostrel: IN.OBJ:7: warning: 1 record after the end record (line 5) is left as it "
            "stands");
}

// Without recordBytes the same input only brings a warning, as the wrong checksum carries over.
// Records laid out anew get checksums of their own, so here it has to be an error.
TEST(ConversionRun, RecordBytesRefusesAWrongChecksumBeforeTheOutputDialogue) {
  FakeStreams streams;
  streams.input = std::string(":0501180012345678CC03\n:00000001FF\n");
  CollectedWarnings diagnostics;
  WorkerPool pool(WorkerPool::WorkersForThisMachine());
  const auto error = RunConversion(streams, diagnostics, pool, RecordBytes(16));
  ASSERT_TRUE(error);
  EXPECT_EQ(FormatError(*error),
            "ostrel: IN.OBJ:1: checksum 03 does not match the record (02 expected); the data is "
            "written again in records of 16 bytes, which would hide it");
  for (const std::string& entry : streams.log) EXPECT_NE(entry, "out MOT");
  EXPECT_EQ(streams.written, "");
}

TEST(ConversionRun, TheOptionsShapeTheOutputFile) {
  struct Case {
    const char* what;
    OutputOptions options;
    const char* input;
    const char* output;  // the bytes written, in the disk text format
    const char* close;
  };
  // Starts from the default options, so each case shows only what it changes.
  auto with = [](auto set) {
    OutputOptions options;
    set(options);
    return options;
  };
  const char* const kInput = ":0501180012345678CC02\n:00000001FF\nafter\r\n";
  const Case cases[] = {
      {"none", {}, kInput, "S108011812345678CCFE\r\nS9030000FC\r\nafter\r\n", "close output"},
      {"--header: the output's name", with([](OutputOptions& o) { o.header = true; }), kInput,
       "S00A00004F55542E4D4F54DF\r\nS108011812345678CCFE\r\nS9030000FC\r\nafter\r\n",
       "close output"},
      {"--header=TEXT", with([](OutputOptions& o) {
         // Six characters give the count 6 + 3 = 09, and the given text takes the place of the
         // output's name.
         o.header = true;
         o.headerText = "BOOT 1";
       }),
       kInput, "S0090000424F4F54203171\r\nS108011812345678CCFE\r\nS9030000FC\r\nafter\r\n",
       "close output"},
      {"--lf, the lines passed through too", with([](OutputOptions& o) { o.lfLineEnds = true; }),
       ":0501180012345678CC02\r:00000001FF\r\nafter\rmore\n",
       "S108011812345678CCFE\nS9030000FC\nafter\nmore\n", "close output"},
      {"--no-end-mark", with([](OutputOptions& o) { o.endMark = false; }), kInput,
       "S108011812345678CCFE\r\nS9030000FC\r\nafter\r\n", "close output without end mark"},
      {"--count and --start after a text without an end record", with([](OutputOptions& o) {
         // The last line has no line end, so one is added before the S5 record. The count is 1:
         // the line "notes" is kept but is no data record.
         o.count = true;
         o.start = 0x0118;
       }),
       ":0501180012345678CC02\r\nnotes",
       "S108011812345678CCFE\r\nnotes\r\nS5030001FB\r\nS9030118E3\r\n", "close output"},
      {"--s3 --offset", with([](OutputOptions& o) {
         // 0118 less 0100 gives 0018. The end record becomes S7 to match the S3 width, and its
         // start address 0 is not shifted.
         o.width = AddressWidth::kS3;
         o.offset = -0x100;
       }),
       kInput, "S30A0000001812345678CCFD\r\nS70500000000FA\r\nafter\r\n", "close output"},
      {"--record-bytes with --header, --count and --lf: the new records counted",
       with([](OutputOptions& o) {
         // The five bytes split into four at 0118 and one at 011C, so S5 counts 2 although the
         // input had one data record. The S0 record is not counted.
         o.recordBytes = 4;
         o.header = true;
         o.count = true;
         o.lfLineEnds = true;
       }),
       kInput,
       "S00A00004F55542E4D4F54DF\nS107011812345678CB\nS104011CCC12\nS5030002FA\nS9030000FC\nafter"
       "\n",
       "close output"},
      {"--record-bytes with --offset, --s3 and --no-end-mark: multiples of the output address",
       with([](OutputOptions& o) {
         // The data moves to 011A, so the cut falls at 011C, after two bytes. Cutting by input
         // address would have put four bytes in the first record.
         o.recordBytes = 4;
         o.offset = 2;
         o.width = AddressWidth::kS3;
         o.endMark = false;
       }),
       kInput, "S3070000011A123497\r\nS3080000011C5678CC40\r\nS70500000000FA\r\nafter\r\n",
       "close output without end mark"},
      {"--record-bytes, --count and --start after a text without an end record",
       with([](OutputOptions& o) {
         // Unlike the case without recordBytes, the line "notes" is left out here, since it holds
         // no record and no end record comes before it.
         o.recordBytes = 4;
         o.count = true;
         o.start = 0x0118;
       }),
       ":0501180012345678CC02\r\nnotes",
       "S107011812345678CB\r\nS104011CCC12\r\nS5030002FA\r\nS9030118E3\r\n", "close output"},
  };
  for (const Case& c : cases) {
    FakeStreams streams;
    // As the reading makes them: CR LF, a lone CR and a lone LF are each one line end.
    std::string input;
    for (std::size_t at = 0; at < std::string_view(c.input).size(); ++at) {
      const char ch = c.input[at];
      // Skips the CR and lets the LF add the line end. For a CR that is the last character, the
      // next one read is the string's closing null, which is no LF.
      if (ch == '\r' && c.input[at + 1] == '\n') continue;
      input += ch == '\r' || ch == '\n' ? '\n' : ch;
    }
    streams.input = input;
    CollectedWarnings diagnostics;
    WorkerPool pool(WorkerPool::WorkersForThisMachine());
    EXPECT_FALSE(RunConversion(streams, diagnostics, pool, c.options)) << c.what;
    // Compared in disk, not written, because only the raw bytes tell CR LF from LF.
    EXPECT_EQ(streams.disk, c.output) << c.what;
    EXPECT_EQ(streams.log.back(), c.close) << c.what;
  }
}

TEST(ConversionRun, TheHeaderHoldsTheOutputNameOrTheText) {
  struct Case {
    std::string name;
    std::string text;
    std::string header;  // the S0 record's data, as text
  };
  // With ".MOT" this makes 74 characters, past the 60 that the header keeps.
  const std::string longName(70, 'N');
  const Case cases[] = {{"OUT.MOT", "", "OUT.MOT"},
                        {"B:FIRM.S19", "", "B:FIRM.S19"},
                        {longName + ".MOT", "", longName.substr(0, 60)},
                        {"OUT.MOT", "BOOT 1", "BOOT 1"}};
  for (const Case& c : cases) {
    FakeStreams streams;
    streams.input = std::string(":00000001FF\n");
    streams.outputName = c.name;
    OutputOptions options;
    options.header = true;
    options.headerText = c.text;
    CollectedWarnings diagnostics;
    WorkerPool pool(0);
    ASSERT_FALSE(RunConversion(streams, diagnostics, pool, options));
    const std::string header = streams.disk.substr(0, streams.disk.find("\r\n"));
    EXPECT_TRUE(testing::SRecordIsValid(header)) << header;
    // Ten characters are fixed: S0, two for the count, four for the address and two for the
    // checksum. OUT.MOT gives 10 + 14 = 24.
    ASSERT_EQ(header.size(), 10 + 2 * c.header.size()) << header;
    EXPECT_EQ(header.substr(0, 8), "S0" + testing::HexDigits(unsigned(c.header.size() + 3), 2) + "0000");
    std::string data;
    // Stops before the checksum: with 24 characters the last pair read starts at 20, as 22 + 2 is
    // not below 24.
    for (std::size_t at = 8; at + 2 < header.size(); at += 2) {
      data += static_cast<char>(testing::HexByte(header, at));
    }
    EXPECT_EQ(data, c.header);
    EXPECT_EQ(streams.disk.substr(header.size()), "\r\nS9030000FC\r\n");
  }
}

TEST(ConversionRun, WhatTheOptionsRefuseNeverReachesTheOutputDialogue) {
  FakeStreams streams;
  streams.input = std::string(":0501180012345678CC02\n:020000040001F9\n:0100000055AA\n:00000001FF\n");
  OutputOptions options;
  options.width = AddressWidth::kS1;
  CollectedWarnings diagnostics;
  WorkerPool pool(WorkerPool::WorkersForThisMachine());
  const auto error = RunConversion(streams, diagnostics, pool, options);
  ASSERT_TRUE(error);
  EXPECT_EQ(FormatError(*error),
            "ostrel: IN.OBJ:3: data record ending at 00010000 does not fit an S1 record (0000FFFF at "
            "most)");
  for (const std::string& entry : streams.log) EXPECT_NE(entry, "out MOT");
  EXPECT_EQ(streams.written, "");
}

TEST(ConversionRun, RecordBytesRefusesACountTooLargeForAnS6Record) {
  // One record for each of 2^24 bytes, 128 in each input record.
  std::string input;
  for (unsigned i = 0; i < (1u << 24) / 128; ++i) {
    // 512 records of 128 bytes fill 64 KiB, so a new upper address is due every 512 records. They
    // run from 0 to 255 and cover 2^24 bytes without gap or overlap.
    if (i % 512 == 0) input += testing::HexRecord(4, 0, {0, i >> 9}) + '\n';
    input += testing::HexRecord(0, i % 512 * 128, std::vector<unsigned>(128, i & 0xFF)) + '\n';
  }
  input += std::string(":00000001FF\n");
  // One byte to a record makes the record count equal the byte count, 16777216, one more than
  // three bytes can hold.
  OutputOptions options = RecordBytes(1);
  options.count = true;
  FakeStreams streams;
  streams.input = input;
  CollectedWarnings diagnostics;
  WorkerPool pool(WorkerPool::WorkersForThisMachine());
  const auto error = RunConversion(streams, diagnostics, pool, options);
  ASSERT_TRUE(error);
  // No line is named, as the total is at fault and not a single record.
  EXPECT_EQ(FormatError(*error),
            "ostrel: IN.OBJ: the data makes 16777216 records, more than an S6 record counts "
            "(16777215 at most)");
  for (const std::string& entry : streams.log) EXPECT_NE(entry, "out MOT");
}

// Large enough for the helpers: in address order the shares are written
// side by side, out of it in one; either way what one writing gives.
TEST(ConversionRun, RecordBytesOnALargeInputGivesWhatTheLayoutWrites) {
  for (const bool inOrder : {true, false}) {
    SCOPED_TRACE(inOrder);
    std::string input;
    for (unsigned i = 0; input.size() < kLeastTextForHelpers + (1 << 20); ++i) {
      if (i % 4096 == 0) {
        // 4096 records in steps of 16 bytes fill one upper address. Out of order these count down
        // from 200; the subtraction is unsigned, so the input must stay within 201 such blocks.
        input += testing::HexRecord(4, 0, {0, inOrder ? i >> 12 : 200 - (i >> 12)}) + '\n';
      }
      // Gaps now and then, and records that a multiple of 24 cuts anywhere.
      const unsigned shift = i % 333 == 7 ? 3 : 0;
      // No record leaves its 16-byte slot, since 3 + 11 is 14, so no address is given twice and no
      // overlap warning is due.
      const unsigned length = i % 333 == 7 ? 11 : i % 5 == 0 ? 15 : 16;
      input += testing::HexRecord(0, i % 4096 * 16 + shift, std::vector<unsigned>(length, i & 0xFF)) +
               '\n';
    }
    // The start address CD from the type 05 record ends up in the S8 end record.
    input += std::string(":04000005000000CD2A\n:00000001FF\n");
    FakeStreams streams;
    streams.input = input;
    CollectedWarnings diagnostics;
    WorkerPool pool(3);
    const auto error = RunConversion(streams, diagnostics, pool, RecordBytes(24));
    ASSERT_FALSE(error) << error->message;
    EXPECT_TRUE(diagnostics.reported.empty());

    const RecordLayout layout(input, 24, 0);
    testing::StringSink records;
    layout.WriteShare(0, records, AddressWidth::kS2, LineEnds::kLf);
    // The layout writes only data records; the 13 are the twelve characters of the S8 record and
    // its line end.
    EXPECT_EQ(streams.written.size(), records.text.size() + 13);
    // Compared as a plain truth value, so that a mismatch does not print over a megabyte of text.
    EXPECT_TRUE(Visible(streams.written) == records.text + std::string("S8040000CD2E\n"));
  }
}

}  // namespace
}  // namespace ostrel
