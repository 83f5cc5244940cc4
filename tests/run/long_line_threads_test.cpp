// A line of several MiB, far longer than a piece of the reading or a share
// of the check: the run on helpers, from inputs of a known size or none, as
// from a FIFO, gives what the run on the calling thread gives, to the
// byte, and a refusal of such a line quotes only its start.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/pipeline_check.h"

namespace ostrel {
namespace {

namespace model = fuzz::pipeline_model;

constexpr std::size_t kLongLine = std::size_t{6} << 20;
const std::string kRecord = ":10000000000102030405060708090A0B0C0D0E0F78\r\n";

TEST(LongLineThreads, HelpersGiveWhatTheCallingThreadGives) {
  OutputOptions relaid;
  relaid.recordBytes = 16;
  struct Case {
    const char* what;
    std::string input;
    OutputOptions options;
    std::string error;  // FormatError of the refusal; empty when none
  };
  const Case cases[] = {
      {"a long line between records",
       kRecord + std::string(kLongLine, 'A') + "\r\n:00000001FF\r\n", {}, ""},
      {"a long line, the data laid out again",
       kRecord + std::string(kLongLine, 'A') + "\r\n:00000001FF\r\n", relaid, ""},
      {"a long line after its record, refused",
       kRecord + ":" + std::string(kLongLine, '0') + "\r\n:00000001FF\r\n", {},
       "ostrel: IN.OBJ:2: \"" + std::string(40, '0') + "\"\xE2\x80\xA6 after the checksum (a line of " +
           std::to_string(kLongLine + 1) + " characters); a record's line holds the record alone"},
  };
  ASSERT_GE(kLongLine, kLeastTextForHelpers);
  for (const Case& c : cases) {
    for (const bool sized : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (sized ? ", of a known size" : ", of no size"));
      const model::Outcome alone = model::Run(c.input, sized, 0, c.options);
      if (c.error.empty()) {
        ASSERT_FALSE(alone.error) << model::Describe(alone.error);
        ASSERT_TRUE(alone.output);
        // Passed through as it stands, or left out with the data laid out again.
        const bool passed = alone.output->find(std::string(kLongLine, 'A') + "\r\n") !=
                            std::string::npos;
        EXPECT_EQ(passed, c.options.recordBytes == 0);
      } else {
        ASSERT_TRUE(alone.error);
        EXPECT_TRUE(FormatError(*alone.error) == c.error)
            << FormatError(*alone.error).substr(0, 200);
      }
      const model::Outcome helped = model::Run(c.input, sized, 3, c.options);
      EXPECT_EQ(model::Difference(alone, helped), "");
    }
  }
}

}  // namespace
}  // namespace ostrel
