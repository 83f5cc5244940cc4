// Lines that are not records: warned about and copied, left out with
// --records-only, and a file without any record refused, as the built
// program does them from the command line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/program_runner.h"

namespace ostrel::e2e {
namespace {

const std::string kData = ":0400000001020304F2\r\n";
const std::string kS1Data = "S107000001020304EE\r\n";
const std::string kEnd = ":00000001FF\r\n";
const std::string kS9 = "S9030000FC\r\n";
// A merge conflict left in a committed file: both sides give 00000004.
const std::string kConflict = kData + "<<<<<<< HEAD\r\n:0400040005060708DE\r\n=======\r\n"
                              ":0400040009090909D4\r\n>>>>>>> branch\r\n" + kEnd;
const std::string kConflictOut = kS1Data + "S107000405060708DA\r\nS107000409090909D0\r\n";
const std::string kGivenTwice =
    "ostrel: IN.OBJ:5: warning: data for 00000004 was given before, at line 3; a loader keeps the "
    "later bytes\n";
// What a PIC compiler writes after the end record.
const std::string kComments = kData + kEnd + ";PIC16F88\r\n;CRC=2B13  CREATED=\"04-Kas-21\"\r\n";
const std::string kNoEnd =
    "ostrel: IN.OBJ: warning: the input has no end record (type 01), so the output has none\n";

struct Case {
  const char* what;
  std::string input;
  std::vector<std::string> options;
  int exitCode;
  std::string err;
  std::optional<std::string> output;  // nothing when no output may be made
};

TEST(LinesNotRecordsE2E, AreWarnedAboutLeftOutOnRequestOrRefuseTheFile) {
  const Case cases[] = {
      {"conflict markers", kConflict, {}, 0,
       kGivenTwice + "ostrel: IN.OBJ:2: warning: 3 lines before the end record are not records "
                     "(the first: \"<<<<<<< HEAD\"); they are copied as they stand\n",
       kS1Data + "<<<<<<< HEAD\r\nS107000405060708DA\r\n=======\r\nS107000409090909D0\r\n"
                 ">>>>>>> branch\r\n" + kS9 + "\x1A"},
      {"conflict markers left out", kConflict, {"--records-only", "--no-end-mark"}, 0,
       kGivenTwice + "ostrel: IN.OBJ:2: warning: 3 lines are not records (the first: "
                     "\"<<<<<<< HEAD\"); they are left out\n",
       kConflictOut + kS9},
      {"conflict markers laid out again", kConflict, {"--record-bytes=16"}, 0,
       kGivenTwice + "ostrel: IN.OBJ:2: warning: 3 lines that hold no record (the first here) are "
                     "left out, as the data is written again in records of 16 bytes\n",
       "S10B00000102030409090909C6\r\n" + kS9 + "\x1A"},
      {"conflict markers left out and laid out again", kConflict,
       {"--records-only", "--record-bytes=16"}, 0,
       kGivenTwice + "ostrel: IN.OBJ:2: warning: 3 lines are not records (the first: "
                     "\"<<<<<<< HEAD\"); they are left out\n",
       "S10B00000102030409090909C6\r\n" + kS9 + "\x1A"},
      // After the end record nothing is warned about, as before.
      {"comments after the end", kComments, {}, 0, "",
       kS1Data + kS9 + ";PIC16F88\r\n;CRC=2B13  CREATED=\"04-Kas-21\"\r\n\x1A"},
      {"comments after the end left out", kComments, {"--records-only", "--lf"}, 0,
       "ostrel: IN.OBJ:3: warning: 2 lines are not records (the first: \";PIC16F88\"); they are "
       "left out\n",
       "S107000001020304EE\nS9030000FC\n\x1A"},
      {"a record after the end left out", kData + kEnd + kData, {"--records-only"}, 0,
       "ostrel: IN.OBJ:3: warning: 1 record after the end record (line 2) is left out\n",
       kS1Data + kS9 + "\x1A"},
      // Blank lines are no fault: only --records-only leaves them out.
      {"blank lines", "\r\n" + kData + " \t\r\n" + kEnd + "\r\n", {}, 0, "",
       "\r\n" + kS1Data + " \t\r\n" + kS9 + "\r\n\x1A"},
      {"blank lines left out", "\r\n" + kData + " \t\r\n" + kEnd + "\r\n", {"--records-only"}, 0,
       "ostrel: IN.OBJ:1: warning: 3 lines are not records (the first: \"\"); they are left out\n",
       kS1Data + kS9 + "\x1A"},
      // Control bytes show as their codes, and a long line is cut.
      {"junk bytes", kData + "\x01\x7Fjunk\x1B[0m\r\n" + std::string(50, '#') + "\r\n" + kEnd, {},
       0,
       "ostrel: IN.OBJ:2: warning: 2 lines before the end record are not records (the first: "
       "\"\\x01\\x7Fjunk\\x1B[0m\"); they are copied as they stand\n",
       kS1Data + "\x01\x7Fjunk\x1B[0m\r\n" + std::string(50, '#') + "\r\n" + kS9 + "\x1A"},
      {"a long line", kData + std::string(50, '#') + "\r\n" + kEnd, {}, 0,
       "ostrel: IN.OBJ:2: warning: a line before the end record is not a record (\"" +
           std::string(40, '#') + "\"\xE2\x80\xA6); it is copied as it stands\n",
       kS1Data + std::string(50, '#') + "\r\n" + kS9 + "\x1A"},
      // Files without any record: refused before the output is asked for.
      {"an S-record file", "\r\nS00600004844521B\r\n" + kS1Data + kS9, {}, 1,
       "ostrel: IN.OBJ: no Intel HEX record in the file; it holds S-records already\n",
       std::nullopt},
      {"an S-record file with --records-only", kS1Data + kS9 + "\x1A", {"--records-only"}, 1,
       "ostrel: IN.OBJ: no Intel HEX record in the file; it holds S-records already\n",
       std::nullopt},
      {"a text file", "Release notes\r\n\r\nS1 and S9 are kept.\r\n", {}, 1,
       "ostrel: IN.OBJ: no Intel HEX record in the file\n", std::nullopt},
      {"a text file that starts like an S-record", "S1070000 notes\r\n", {}, 1,
       "ostrel: IN.OBJ: no Intel HEX record in the file\n", std::nullopt},
      // A record that is refused is a record: its own refusal comes.
      {"a text file with one bad record", "notes\r\n:0400\r\n", {}, 1,
       "ostrel: IN.OBJ:2: record ends before its checksum\n", std::nullopt},
      // Nothing but blank lines or the end mark: converted as before (an
      // empty input gives an empty output).
      {"an empty file", "", {}, 0, kNoEnd, ""},
      {"the end mark alone", "\x1A", {}, 0, kNoEnd, ""},
      {"blank lines alone", "\r\n  \r\n", {}, 0,
       "ostrel: IN.OBJ:2: warning: the input has no end record (type 01), so the output has none\n",
       "\r\n  \r\n\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("IN.OBJ", c.input);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"IN", "OUT"});
    const ProgramResult result = RunWithPipes(dir, args);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err, c.err);
    if (c.output) {
      EXPECT_EQ(dir.Read("OUT.MOT"), *c.output);
    } else {
      EXPECT_EQ(result.out.find("out>"), std::string::npos) << result.out;
      EXPECT_FALSE(dir.Exists("OUT.MOT"));
    }
  }
}

}  // namespace
}  // namespace ostrel::e2e
