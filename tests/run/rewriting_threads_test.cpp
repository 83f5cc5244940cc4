// The text rewritten in shares on helper threads reaches the sink as one
// rewrite of the whole text would hand it, and what the sink throws reaches
// the caller.
#include "run/rewriting_threads.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <string>
#include <vector>

#include "interfaces/text_piece.h"
#include "support/hex_records.h"
#include "support/string_sink.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

using testing::HexRecord;

using testing::StringSink;

// Segment and linear bases, text around the records and on lines of its
// own, and after the end record records that stay as they stand.
std::string MixedText(std::size_t records, bool ended) {
  const char eol = '\n';
  std::string text;
  for (unsigned i = 0; i < records; ++i) {
    if (i % 97 == 5) text += HexRecord(4, 0, {0x00, i & 0xFF}) + eol;
    if (i % 131 == 70) text += HexRecord(2, 0, {0x10, i & 0xFF}) + eol;
    if (i % 53 == 9) text += "; a comment" + std::string(1, eol) + eol;
    const std::string record =
        HexRecord(0, (i * 16) & 0xFFF0, std::vector<unsigned>(1 + i % 16, i & 0xFF));
    text += (i % 41 == 3 ? "\t" + record + " " : record) + eol;
  }
  text += HexRecord(5, 0, {0x00, 0x01, 0x00, 0x00}) + eol + ":00000001FF" + eol;
  text += ":10000000" + std::string(32, '0') + "F0" + eol + "the last line";
  if (ended) text += eol;
  return text;
}

std::string RewrittenWhole(std::string_view text, const OutputForm& form, LineEnds lineEnds) {
  StringSink sink;
  RewriteRecords(text, sink, form, lineEnds);
  return sink.text;
}

// The points of a check pass that was given the text in pieces of about
// `piece` characters, as the checking threads give it.
std::vector<ResumePoint> PointsOf(std::string_view text, std::size_t piece,
                                  RecordsChecked& checked) {
  RecordChecker checker;
  auto ignore = [](const Warning&) {};
  for (std::size_t at = 0; at < text.size();) {
    at = std::min(text.size(), at + piece);
    checker.Examine(text.substr(0, at), false, ignore);
  }
  checker.Examine(text, true, ignore);
  checked = checker.Result();
  return checker.ResumePoints();
}

TEST(RewritingThreads, SharesGiveWhatOneRewriteGives) {
  for (const bool ended : {true, false}) {
    // Larger than a piece, so that shares grow their memory and reach the
    // sink in several pieces.
    for (const std::size_t records : {std::size_t{300}, std::size_t{12000}}) {
      const std::string text = MixedText(records, ended);
      for (const std::size_t checkPiece : {std::size_t{50}, std::size_t{4096}}) {
        RecordsChecked checked;
        const std::vector<ResumePoint> points = PointsOf(text, checkPiece, checked);
        ASSERT_FALSE(checked.fault.has_value());
        for (const LineEnds lineEnds : {LineEnds::kLf, LineEnds::kDisk}) {
          const std::string whole = RewrittenWhole(text, checked.form, lineEnds);
          for (const int threads : {1, 3}) {
            for (const std::size_t shareSize : {std::size_t{1}, std::size_t{700}, kTextPieceSize}) {
              SCOPED_TRACE(std::to_string(records) + " records, ended " + std::to_string(ended) +
                           ", points every " + std::to_string(checkPiece) + ", " +
                           std::to_string(threads) + " threads, shares of " +
                           std::to_string(shareSize));
              StringSink sink;
              WorkerPool pool(threads);
              RewritingThreads(TextShares(text, points, checked.form, lineEnds, shareSize), pool,
                               threads)
                  .WriteTo(sink);
              EXPECT_EQ(sink.text, whole);
            }
          }
        }
      }
    }
  }
}

TEST(RewritingThreads, WithoutThreadsTheTextIsRewrittenHere) {
  const std::string text = MixedText(100, true);
  RecordsChecked checked;
  const std::vector<ResumePoint> points = PointsOf(text, 100, checked);
  StringSink sink;
  WorkerPool pool(0);
  RewritingThreads(TextShares(text, points, checked.form, LineEnds::kDisk), pool, 0).WriteTo(sink);
  EXPECT_EQ(sink.text, RewrittenWhole(text, checked.form, LineEnds::kDisk));
}

TEST(RewritingThreads, SharesThatAFunctionMakesComeInOrder) {
  // Of different lengths, some longer than a piece, some empty.
  auto make = [](std::size_t share, TextSink& sink) {
    const std::string text(share % 7 == 3 ? 0 : share * 4099 % 300000,
                           static_cast<char>('a' + share % 26));
    sink.Write(text);
  };
  StringSink each;
  for (std::size_t share = 0; share < 40; ++share) make(share, each);
  // A pool with fewer workers than asked for leaves shares to this thread.
  struct Case {
    int threads;
    int workers;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{3, 1}, Case{2, 0}}) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.workers) + " workers");
    StringSink sink;
    WorkerPool pool(c.workers);
    EXPECT_TRUE(RewritingThreads({40, make}, pool, c.threads).WriteTo(sink));
    EXPECT_EQ(sink.text, each.text);
  }
}

class FailingSink final : public TextSink {
 public:
  void Write(std::string_view chars) override {
    if (++writes == 2) throw std::bad_alloc();
    written += chars.size();
  }
  int writes = 0;
  std::size_t written = 0;
};

TEST(RewritingThreads, WhatTheSinkThrowsReachesTheCaller) {
  const std::string text = MixedText(20000, true);
  RecordsChecked checked;
  const std::vector<ResumePoint> points = PointsOf(text, 1000, checked);
  FailingSink sink;
  WorkerPool pool(3);
  EXPECT_THROW(
      RewritingThreads(TextShares(text, points, checked.form, LineEnds::kDisk, 2000), pool, 3)
          .WriteTo(sink),
      std::bad_alloc);
  // Nothing after the failure was handed over.
  EXPECT_EQ(sink.writes, 2);
  EXPECT_GT(sink.written, 0u);
}

// A sink whose stream failed wants no more: the rewriting stops after the
// write that stopped it, on threads and without.
class StoppingSink final : public TextSink {
 public:
  void Write(std::string_view) override { ++writes; }
  bool Stopped() const override { return writes >= 2; }
  int writes = 0;
};

TEST(RewritingThreads, AStoppedSinkIsHandedNoMore) {
  const std::string text = MixedText(20000, true);
  RecordsChecked checked;
  const std::vector<ResumePoint> points = PointsOf(text, 1000, checked);
  for (const int threads : {0, 3}) {
    SCOPED_TRACE(threads);
    StoppingSink sink;
    WorkerPool pool(threads);
    EXPECT_FALSE(RewritingThreads(TextShares(text, points, checked.form, LineEnds::kDisk, 2000),
                                  pool, threads)
                     .WriteTo(sink));
    EXPECT_EQ(sink.writes, 2);
  }
}

}  // namespace
}  // namespace ostrel
