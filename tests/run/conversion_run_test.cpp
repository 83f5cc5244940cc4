#include "run/conversion_run.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "conversion/record_layout.h"
#include "support/hex_records.h"
#include "support/string_sink.h"
#include "support/text_helpers.h"

namespace ostrel {
namespace {

using testing::Eol;
using testing::Visible;

// Streams in memory: each dialogue's outcome is scripted, and every call the
// run makes is logged in order.
class FakeStreams final : public CharStreams {
 public:
  std::deque<bool> inputChoices;   // ioOk after each ChooseInputFile
  std::deque<bool> outputChoices;  // ioOk after each ChooseOutputFile
  std::string input;
  std::optional<Error> failure;
  bool failOnInputDialogue = false;

  std::vector<std::string> log;
  std::string written;  // what reached the output file

  bool ioOk() const override { return ioOk_; }
  void ChooseInputFile(std::string_view ext) override {
    log.push_back("in " + std::string(ext));
    if (failOnInputDialogue) failure = Error{ErrorKind::kFailed, "", 0, "console ended"};
    ioOk_ = Next(inputChoices);
    inputOpen_ = ioOk_;
  }
  void ChooseOutputFile(std::string_view ext) override {
    log.push_back("out " + std::string(ext));
    ioOk_ = Next(outputChoices);
    outputOpen_ = ioOk_;
  }
  void ReadChar(char& ch) override {
    ioOk_ = at_ < input.size();
    ch = ioOk_ ? input[at_++] : '\0';
  }
  void WriteChar(char ch) override {
    if (outputOpen_) {
      written += ch;
    } else {
      log.push_back("screen char");
    }
  }
  void WriteText(std::string_view text) override {
    log.push_back((outputOpen_ ? "file " : "screen ") + std::string(text));
  }
  void WriteLineEnd() override { log.push_back(outputOpen_ ? "file eol" : "screen eol"); }
  void CloseInput() override {
    log.push_back("close input");
    inputOpen_ = false;
  }
  void CloseOutput() override {
    log.push_back("close output");
    outputOpen_ = false;
  }
  std::string InputName() const override { return "IN.OBJ"; }
  std::size_t InputSize() const override { return input.size(); }
  std::optional<Error> Failure() const override { return failure; }

 private:
  static bool Next(std::deque<bool>& choices) {
    if (choices.empty()) return true;
    const bool ok = choices.front();
    choices.pop_front();
    return ok;
  }
  bool ioOk_ = false;
  bool inputOpen_ = false;
  bool outputOpen_ = false;
  std::size_t at_ = 0;
};

class CollectedWarnings final : public MessageSink {
 public:
  void Report(const Warning& w) override { reported.push_back(w); }
  std::vector<Warning> reported;
};

TEST(ConversionRun, AsksReadsAsksAgainAndWritesTheConvertedText) {
  FakeStreams streams;
  streams.input = Eol(":0501180012345678CC02\n:00000001FF\n");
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
  streams.input = Eol(":0501180012345678CC02\n:03000004080000F1\n:00000001FF\n");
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
  streams.input = Eol("\n:0501180012345678CC03\n:00000001FF\n");
  CollectedWarnings diagnostics;
  WorkerPool pool(WorkerPool::WorkersForThisMachine());
  EXPECT_FALSE(RunConversion(streams, diagnostics, pool));
  ASSERT_EQ(diagnostics.reported.size(), 1u);
  EXPECT_EQ(FormatWarning(diagnostics.reported[0]),
            "ostrel: IN.OBJ:2: warning: checksum 03 does not match the record (02 expected)");
  EXPECT_EQ(Visible(streams.written), "\nS108011812345678CCFF\nS9030000FC\n");
}

TEST(ConversionRun, StopsWhenTheStreamsCannotGoOn) {
  FakeStreams streams;
  streams.failOnInputDialogue = true;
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
  streams.input = Eol(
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

TEST(ConversionRun, RecordBytesRefusesAWrongChecksumBeforeTheOutputDialogue) {
  FakeStreams streams;
  streams.input = Eol(":0501180012345678CC03\n:00000001FF\n");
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

// Large enough for the helpers: in address order the shares are written
// side by side, out of it in one; either way what one writing gives.
TEST(ConversionRun, RecordBytesOnALargeInputGivesWhatTheLayoutWrites) {
  for (const bool inOrder : {true, false}) {
    SCOPED_TRACE(inOrder);
    std::string input;
    for (unsigned i = 0; input.size() < kLeastTextForHelpers + (1 << 20); ++i) {
      if (i % 4096 == 0) {
        input += testing::HexRecord(4, 0, {0, inOrder ? i >> 12 : 200 - (i >> 12)}) + kEolChar;
      }
      // Gaps now and then, and records that a multiple of 24 cuts anywhere.
      const unsigned shift = i % 333 == 7 ? 3 : 0;
      const unsigned length = i % 333 == 7 ? 11 : i % 5 == 0 ? 15 : 16;
      input += testing::HexRecord(0, i % 4096 * 16 + shift, std::vector<unsigned>(length, i & 0xFF)) +
               kEolChar;
    }
    input += Eol(":04000005000000CD2A\n:00000001FF\n");
    FakeStreams streams;
    streams.input = input;
    CollectedWarnings diagnostics;
    WorkerPool pool(3);
    const auto error = RunConversion(streams, diagnostics, pool, RecordBytes(24));
    ASSERT_FALSE(error) << error->message;
    EXPECT_TRUE(diagnostics.reported.empty());

    const RecordLayout layout(input, 24, 0);
    testing::StringSink records;
    layout.Write(records, AddressWidth::kS2, LineEnds::kInside);
    EXPECT_EQ(streams.written.size(), records.text.size() + 13);
    EXPECT_TRUE(streams.written == records.text + Eol("S8040000CD2E\n"));
  }
}

}  // namespace
}  // namespace ostrel
