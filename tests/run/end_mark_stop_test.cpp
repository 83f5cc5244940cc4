// A 0x1A ends the input's text, as in DOS text files. Before the end
// record it has a warning of its own, with the bytes after it that are
// not read, and then the warning of the missing end record; at the end of
// the file, or after the end record, it is the end mark it should be.
// The same on helpers; from an input that tells no size, as a pipe, the
// bytes after it are not counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/pipeline_check.h"

namespace ostrel {
namespace {

namespace model = fuzz::pipeline_model;

const std::string kRecord = ":0501180012345678CC02\r\n";
const std::string kEnd = ":00000001FF\r\n";
const std::string kNoEnd = "ostrel: IN.OBJ:1: warning: the input has no end record (type 01), so "
                           "the output has none";

std::string StopAt(std::size_t line, std::size_t after) {
  return "ostrel: IN.OBJ:" + std::to_string(line) +
         ": warning: a 0x1A (end of text) ends the input here; " + std::to_string(after) +
         (after == 1 ? " byte" : " bytes") + " after it are not read";
}

// What an input of no size shows for the same text: the count of the
// bytes after the 0x1A gives way to what is known of them.
std::vector<std::string> Unsized(std::vector<std::string> shown) {
  for (std::string& line : shown) {
    const std::size_t here = line.find("ends the input here; ");
    if (here == std::string::npos) continue;
    line = line.substr(0, here) + "ends the input here; what comes after it is not read";
  }
  return shown;
}

std::vector<std::string> Shown(const model::Outcome& outcome) {
  std::vector<std::string> shown;
  for (const Warning& warning : outcome.warnings) shown.push_back(FormatWarning(warning));
  if (outcome.error) shown.push_back(FormatError(*outcome.error));
  return shown;
}

TEST(EndMarkStop, A0x1ABeforeTheEndRecordIsWarnedOf) {
  // Records enough for the helpers, with the 0x1A far into the input.
  std::string many;
  while (many.size() < kLeastTextForHelpers + (1 << 20)) many += kRecord;
  const std::size_t manyLines = many.size() / kRecord.size();
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"at a line's start", kRecord + "\x1A" + kEnd, {StopAt(2, kEnd.size()), kNoEnd}},
      {"with one byte after it", kRecord + "\x1A\n", {StopAt(2, 1), kNoEnd}},
      {"in a record, which it cuts short", kRecord + ":0501\x1A" + "180012345678CC02\r\n" + kEnd,
       {StopAt(2, 31), "ostrel: IN.OBJ:2: record ends before its checksum"}},
      {"at the end of the file", kRecord + "\x1A", {kNoEnd}},
      {"after the end record", kRecord + kEnd + "\x1A" + "notes", {}},
      {"far into a large input", many + "\x1A" + kRecord + kEnd,
       {StopAt(manyLines + 1, kRecord.size() + kEnd.size()),
        "ostrel: IN.OBJ:" + std::to_string(manyLines) +
            ": warning: the input has no end record (type 01), so the output has none"}},
  };
  for (const Case& c : cases) {
    for (const bool sized : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (sized ? ", of a known size" : ", of no size"));
      const model::Outcome alone = model::Run(c.input, sized, 0);
      std::vector<std::string> shown = Shown(alone);
      // A large input warns of the bytes it gives twice; those are not looked at here.
      std::erase_if(shown, [](const std::string& s) { return s.find("given before") != s.npos; });
      EXPECT_EQ(shown, sized ? c.shown : Unsized(c.shown));
      EXPECT_EQ(model::Difference(alone, model::Run(c.input, sized, 3)), "");
    }
  }
}

}  // namespace
}  // namespace ostrel
