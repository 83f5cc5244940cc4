// The input's line ends and its end mark as the built program reads them,
// from a regular file, which it maps, and from a pipe, which it reads in
// pieces: CR LF, a lone CR and a lone LF are each one line end, the first
// 0x1A ends the text, and a 0x00 or 0x1E refuses the line that holds it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/program_runner.h"

namespace ostrel::e2e {
namespace {

using namespace std::string_literals;

// 256 KiB less one: a line end that straddles the pipe's first piece.
const std::string kPieceLess1((std::size_t{256} << 10) - 1, 'x');

struct LineEndCase {
  const char* what;
  std::string after;  // the bytes after an end record, which pass through
  std::string text;   // what the output holds of them, '\n' for its CR LF
};

const LineEndCase kLineEndCases[] = {
    {"nothing", "", ""},
    {"no line end", "AB", "AB"},
    {"CR LF", "A\r\nB", "A\nB"},
    {"a lone LF", "A\nB", "A\nB"},
    {"a lone CR", "A\rB", "A\nB"},
    {"a CR at the very end", "A\r", "A\n"},
    {"CR CR LF", "\r\r\n", "\n\n"},
    {"LF CR LF", "\n\r\n", "\n\n"},
    {"LF CR at the end", "\n\r", "\n\n"},
    {"the end mark ends the text", "A\x1A" "BC", "A"},
    {"a CR before the end mark", "A\r\x1A", "A\n"},
    {"a CR LF before the end mark", "A\r\n\x1A", "A\n"},
    {"a CR LF across the first piece", kPieceLess1 + "\r\nY", kPieceLess1 + "\nY"},
    {"a lone CR ending the first piece", kPieceLess1 + "\rY", kPieceLess1 + "\nY"},
    {"the end mark opening the second piece", kPieceLess1 + "x\x1A" "Y", kPieceLess1 + "x"},
};

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char ch : text) out += ch == '\n' ? "\r\n"s : std::string(1, ch);
  return out;
}

// The input in IN.OBJ, or through a pipe that IN.OBJ names.
ProgramResult Convert(TempDir& dir, const std::string& input, bool piped) {
  if (!piped) {
    dir.Write("IN.OBJ", input);
    return RunWithPipes(dir, {"IN", "OUT"});
  }
  std::filesystem::create_symlink("/dev/stdin", dir.File("IN.OBJ"));
  return RunWithPipes(dir, {"IN", "OUT"}, input);
}

TEST(LineEndsE2E, EachLineEndIsOneAndTheEndMarkEndsTheText) {
  for (const bool piped : {false, true}) {
    for (const LineEndCase& c : kLineEndCases) {
      SCOPED_TRACE(std::string(c.what) + (piped ? ", piped" : ", from a file"));
      TempDir dir;
      const ProgramResult result = Convert(dir, ":00000001FF\r\n" + c.after, piped);
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(dir.Read("OUT.MOT"), "S9030000FC\r\n" + WithCrLf(c.text) + "\x1A");
    }
  }
}

struct RefusalCase {
  const char* what;
  std::string input;
  std::string err;
};

const RefusalCase kRefusalCases[] = {
    {"a code 0 after CR, CR LF and LF", "A\r\r\n\n\x00"s,
     "ostrel: IN.OBJ:4: byte with code 0 in the text\n"},
    {"a 0x1E, which is no line end", "A\x1E" "B\r\n",
     "ostrel: IN.OBJ:1: byte with code 1E in the text; inside the program it stands for a line "
     "end\n"},
    {"a code 0 past the first piece", kPieceLess1 + "\r\n\r\nB\x00"s,
     "ostrel: IN.OBJ:3: byte with code 0 in the text\n"},
};

TEST(LineEndsE2E, ARefusedByteIsReportedAtItsLine) {
  for (const bool piped : {false, true}) {
    for (const RefusalCase& c : kRefusalCases) {
      SCOPED_TRACE(std::string(c.what) + (piped ? ", piped" : ", from a file"));
      TempDir dir;
      const ProgramResult result = Convert(dir, c.input, piped);
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err, c.err);
      EXPECT_FALSE(dir.Exists("OUT.MOT"));
    }
  }
}

}  // namespace
}  // namespace ostrel::e2e
