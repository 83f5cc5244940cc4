// Lines that are not records at the edges of the check's and the
// rewriting's shares: a run with helpers counts them, names the first, and
// copies or leaves them out as the calling thread alone does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/pipeline_check.h"
#include "interfaces/text_piece.h"
#include "run/rewriting_threads.h"
#include "support/hex_records.h"

namespace ostrel {
namespace {

namespace model = fuzz::pipeline_model;

// Data records in order, over 4 MiB, with a conflict marker and a blank
// line on either side of each place where a share of the check (a text
// piece) or of the rewriting may end, and comments after the end record.
struct LargeInput {
  std::string text;
  std::size_t firstLine = 0;   // of the first conflict marker
  std::size_t notBlank = 0;    // lines before the end record that are not records
  std::size_t blank = 0;       // blank lines before it
};

LargeInput MakeLargeInput() {
  LargeInput input;
  std::string& text = input.text;
  std::size_t lines = 0;
  auto add = [&](const std::string& line) {
    text += line + "\r\n";
    ++lines;
  };
  std::size_t nextEdge = kTextPieceSize;
  for (unsigned i = 0; text.size() < kLeastTextForHelpers + kRewriteShareSize; ++i) {
    if (i % 4096 == 0) add(testing::HexRecord(4, 0, {(i / 4096) >> 8, (i / 4096) & 0xFF}));
    add(testing::HexRecord(0, i % 4096 * 16, std::vector<unsigned>(16, i & 0xFF)));
    if (text.size() + 64 >= nextEdge) {
      add("<<<<<<< HEAD");
      if (input.firstLine == 0) input.firstLine = lines;
      add("");
      // The share ends after the first line end from its size on: the
      // lines stand on either side of it, and one of them across it.
      while (text.size() < nextEdge + 2) {
        add("=");
        ++input.notBlank;
      }
      add("");
      add(">>>>>>> branch");
      input.notBlank += 2;
      input.blank += 2;
      nextEdge += kTextPieceSize;
    }
  }
  text += ":00000001FF\r\n;PIC16F88\r\n\r\n;CRC=2B13\r\n";
  return input;
}

TEST(LinesNotRecordsThreads, HelpersCountAndNameTheSameFirstLine) {
  const LargeInput input = MakeLargeInput();
  const std::string& text = input.text;
  ASSERT_GE(text.size(), kLeastTextForHelpers);
  const std::string before = std::to_string(input.notBlank);
  const std::string all = std::to_string(input.notBlank + input.blank);
  // The three lines after the end record too.
  const std::string everywhere = std::to_string(input.notBlank + input.blank + 3);
  struct Case {
    const char* what;
    OutputOptions options;
    std::string warning;  // the last one
  };
  OutputOptions recordsOnly;
  recordsOnly.recordsOnly = true;
  OutputOptions relaid;
  relaid.recordBytes = 32;
  OutputOptions both = recordsOnly;
  both.recordBytes = 32;
  both.endMark = false;
  const Case cases[] = {
      {"copied", {}, before + " lines before the end record are not records (the first: \"<<<<<<< HEAD\"); "
                     "they are copied as they stand"},
      {"--records-only", recordsOnly,
       everywhere + " lines are not records (the first: \"<<<<<<< HEAD\"); they are left out"},
      {"--record-bytes=32", relaid,
       all + " lines that hold no record (the first here) are left out, as the data is written again in "
       "records of 32 bytes"},
      {"--records-only --record-bytes=32 --no-end-mark", both,
       everywhere + " lines are not records (the first: \"<<<<<<< HEAD\"); they are left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const model::Outcome alone = model::Run(text, true, 0, c.options);
    ASSERT_FALSE(alone.error) << model::Describe(alone.error);
    ASSERT_FALSE(alone.warnings.empty());
    const Warning& warning = alone.warnings.back();
    EXPECT_EQ(warning.message, c.warning);
    EXPECT_EQ(warning.line, input.firstLine);
    ASSERT_TRUE(alone.output);
    const bool leftOut = c.options.recordsOnly || c.options.recordBytes != 0;
    EXPECT_EQ(alone.output->find("<<<<<<<") == std::string::npos, leftOut);
    EXPECT_EQ(alone.output->find(";PIC16F88") == std::string::npos, c.options.recordsOnly);
    for (const int workers : {3, 7}) {
      for (const bool sized : {true, false}) {
        const model::Outcome helped = model::Run(text, sized, workers, c.options);
        EXPECT_EQ(model::Difference(alone, helped), "") << workers << " workers, sized " << sized;
      }
    }
  }
}

}  // namespace
}  // namespace ostrel
