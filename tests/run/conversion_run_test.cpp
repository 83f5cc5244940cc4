#include "run/conversion_run.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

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
  std::string disk;     // the bytes of it that came in the disk text format
  std::string outputName = "OUT.MOT";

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
  void WriteDiskText(std::string_view bytes) override {
    disk += bytes;
    CharStreams::WriteDiskText(bytes);
  }
  void CloseOutput(bool endMark) override {
    log.push_back(endMark ? "close output" : "close output without end mark");
    outputOpen_ = false;
  }
  std::string InputName() const override { return "IN.OBJ"; }
  std::string OutputName() const override { return outputName; }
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

}  // namespace
}  // namespace ostrel
