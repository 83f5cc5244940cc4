// The block forms of reading and writing agree with the character forms:
// the same text, the same end, the same outcome, whatever the splits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "support/fake_host_files.h"
#include "support/file_helpers.h"
#include "support/text_helpers.h"

namespace ostrel {
namespace {

using namespace std::string_literals;
using testing::FakeHostFiles;
using testing::ScopedHost;
using testing::WithDiskLineEnds;

// One to `most` piece sizes, each from `least` to `least + span - 1`.
std::vector<std::size_t> RandomSplits(std::mt19937& random, unsigned most, std::size_t least,
                                      std::size_t span) {
  std::vector<std::size_t> splits(random() % most + 1);
  for (std::size_t& split : splits) split = least + random() % span;
  return splits;
}

// `size` x's, about one in `rarity` of them a byte of `alphabet` instead.
template <std::size_t N>
std::string SprinkledText(std::mt19937& random, std::size_t size, unsigned rarity,
                          const char (&alphabet)[N]) {
  std::string text(size, 'x');
  for (char& c : text) c = random() % rarity == 0 ? alphabet[random() % N] : c;
  return text;
}

struct ReadOutcome {
  std::string text;
  bool eof = false;
  FileResult result = resOk;
  int hostError = 0;
  // Reading on once more after the end.
  FileResult resultAfter = resOk;
  bool operator==(const ReadOutcome&) const = default;
};

// Reads the file through the character form, or through the block form in
// pieces of the sizes `splits` gives in turn.
ReadOutcome ReadFile(const std::string& bytes, const std::vector<std::size_t>& splits,
                     int failRead = 0) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  host.files["IN.OBJ"].bytes = bytes;
  if (failRead != 0) host.FailAt(FakeHostFiles::Call::kRead, failRead, EIO);
  FileRec f;
  FileLookup(f, "DK:IN.OBJ", false);
  ReadOutcome outcome;
  if (splits.empty()) {
    outcome.text = testing::ReadToEnd(f);
  } else {
    for (std::size_t i = 0; !f.eof; ++i) {
      std::string piece(splits[i % splits.size()], '\0');
      piece.resize(FileReadChars(f, piece.data(), piece.size()));
      outcome.text += piece;
    }
  }
  outcome.eof = f.eof;
  outcome.result = f.result;
  outcome.hostError = f.hostError;
  char ch = 'x';
  FileReadChar(f, ch);
  outcome.resultAfter = f.result;
  FileClose(f);
  return outcome;
}

std::string Filler(std::size_t count) { return std::string(count, 'a'); }

TEST(TextBlocks, ReadingAgreesWithTheCharacterFormOnTrickyInputs) {
  const std::string cases[] = {
      "",
      "abc",
      "a\r\nb\rc\nd\r",
      "\r\n\r\n\n\r\r",
      "ab\x1A" "cd\r\n",
      "\x1A",
      "a\0b\0"s,
      Filler(40) + "\x1E" + Filler(40) + "\r\n\x1E",  // a 0x1E is held as its stand-in
      Filler(511) + "\r\nrest",          // CR LF split between two blocks
      Filler(511) + "\rrest",            // a lone CR at the end of a block
      Filler(511) + "\r",                // a CR at the very end, at a block's end
      Filler(512) + "\nx" + Filler(600) + "\x1A" "after",
      Filler(1024),                      // the end at a block boundary
      Filler(1023) + "\x1A",
  };
  for (const std::string& bytes : cases) {
    const ReadOutcome byChar = ReadFile(bytes, {});
    for (const std::vector<std::size_t>& splits :
         {std::vector<std::size_t>{1}, {2, 3}, {511}, {512}, {513, 7}, {1 << 16}}) {
      EXPECT_EQ(ReadFile(bytes, splits), byChar) << testing::Visible(bytes) << " in " << splits[0];
    }
  }
}

TEST(TextBlocks, ReadingAgreesWhenTheHostFails) {
  const std::string bytes = Filler(700) + "\r\n" + Filler(800);
  for (int failRead : {1, 2, 3}) {
    const ReadOutcome byChar = ReadFile(bytes, {}, failRead);
    EXPECT_EQ(byChar.hostError, EIO);
    EXPECT_EQ(ReadFile(bytes, {100, 1000}, failRead), byChar) << failRead;
  }
}

TEST(TextBlocks, ReadingAgreesOnRandomInputsAndSplits) {
  std::mt19937 random(5);
  const char alphabet[] = {'a', 'b', ':', '\r', '\n', '\r', '\x1E', '\x1A', '\0'};
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 2000, 'a');
    // Mostly plain bytes, as in a record file; specials now and then, in
    // some rounds as seldom as line ends in a record file.
    const unsigned rarity = round % 3 == 0 ? 40 : 8;
    for (char& c : bytes) c = random() % rarity == 0 ? alphabet[random() % 8 + (round % 2)] : 'x';
    const std::vector<std::size_t> splits = RandomSplits(random, 4, 1, 700);
    EXPECT_EQ(ReadFile(bytes, splits), ReadFile(bytes, {})) << round;
  }
}

TEST(TextBlocks, ReadingStraightIntoLargeRoomsAgrees) {
  // Rooms large enough to be read into straight, on texts shaped like
  // record files: a line end every few dozen bytes, and now and then a lone
  // CR or LF, a 0x1E or the end mark, also at a piece's last byte.
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    const std::size_t length = random() % 40000;
    while (bytes.size() < length) {
      bytes += std::string(random() % 60, 'x');
      const unsigned pick = random() % 40;
      bytes += pick == 0 ? "\r" : pick == 1 ? "\n" : pick == 2 ? "\x1E" : pick == 3 && round % 4 == 0 ? "\x1A" : "\r\n";
    }
    const std::vector<std::size_t> splits = RandomSplits(random, 3, 2048, 20000);
    EXPECT_EQ(ReadFile(bytes, splits), ReadFile(bytes, {})) << round;
  }
  for (const std::size_t at : {2047u, 2048u, 2049u, 4095u, 4096u, 65535u, 65536u}) {
    for (const char* end : {"\r\n", "\r", "\n", "\x1A", "\x1E"}) {
      const std::string bytes = Filler(at) + end + "next" + Filler(3000);
      for (std::size_t split : {std::size_t{2048}, std::size_t{4096}, std::size_t{65536}}) {
        EXPECT_EQ(ReadFile(bytes, {split}), ReadFile(bytes, {})) << at << " " << split;
      }
    }
  }
}

TEST(TextBlocks, AFailedStraightReadEndsTheTextAsAFailedBlockDoes) {
  const ReadOutcome outcome = ReadFile(Filler(70000), {1 << 16}, 1);
  EXPECT_EQ(outcome.text, "");
  EXPECT_TRUE(outcome.eof);
  EXPECT_EQ(outcome.result, resFailed);
  EXPECT_EQ(outcome.hostError, EIO);
  EXPECT_EQ(outcome.resultAfter, resFailed);
}

// After a piece read straight, the reading goes on from where the decoding
// stopped, with no seek and no read twice: after a CR at the piece's end it
// reads the byte that decides it, and after a read that came short it reads
// nothing more.
TEST(TextBlocks, AStraightPieceGoesOnWhereItsDecodingStopped) {
  struct Case {
    std::string bytes;
    std::string text;
    std::vector<std::string> reads;
  };
  const std::size_t wanted = 4096 - 32;  // a room of 4096 is read 32 bytes into it
  const Case cases[] = {
      {Filler(3000), Filler(3000), {"read 3000"}},
      {Filler(wanted - 1) + "\r\nrest", Filler(wanted - 1) + kEolChar + "rest", {"read 4064", "read 5"}},
      {Filler(wanted - 1) + "\rrest", Filler(wanted - 1) + kEolChar + "rest", {"read 4064", "read 4"}},
      {Filler(100) + "\x1A" + Filler(5000), Filler(100), {"read 4064"}},
  };
  for (const Case& c : cases) {
    FakeHostFiles host;
    ScopedHost scoped(host);
    host.files["IN.OBJ"].bytes = c.bytes;
    FileRec f;
    FileLookup(f, "DK:IN.OBJ", false);
    std::string text(4096, '\0');
    text.resize(FileReadChars(f, text.data(), text.size()));
    EXPECT_TRUE(f.eof);
    EXPECT_EQ(text, c.text);
    FileClose(f);
    std::vector<std::string> reads(host.log.begin() + 1, host.log.end() - 1);
    EXPECT_EQ(reads, c.reads) << testing::Visible(c.bytes.substr(c.bytes.size() - 8));
  }
}

struct WriteOutcome {
  std::string bytes;
  FileResult result = resOk;
  int hostError = 0;
  bool operator==(const WriteOutcome&) const = default;
};

// How WriteFile hands over the pieces of the text.
enum class Pieces { kChars, kDiskTextAndChars };

WriteOutcome WriteFile(const std::string& text, const std::vector<std::size_t>& splits,
                       std::size_t diskSpace = std::string::npos,
                       Pieces pieces = Pieces::kChars) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  host.diskSpace = diskSpace;
  FileRec f;
  FileLookup(f, "DK:OUT.MOT", true);
  if (splits.empty()) {
    testing::WriteAll(f, text);
  } else {
    for (std::size_t at = 0, i = 0; at < text.size(); ++i) {
      const std::size_t size = std::min(splits[i % splits.size()], text.size() - at);
      const std::string_view piece = std::string_view(text).substr(at, size);
      // Every other piece in the disk's form, written as it stands.
      if (pieces == Pieces::kDiskTextAndChars && i % 2 == 0) {
        FileWriteDiskText(f, WithDiskLineEnds(piece));
      } else {
        for (const char ch : piece) FileWriteChar(f, ch);
      }
      at += size;
    }
  }
  WriteOutcome outcome;
  FileClose(f);
  outcome.bytes = host.files["OUT.MOT"].bytes;
  outcome.result = f.result;
  outcome.hostError = f.hostError;
  return outcome;
}

TEST(TextBlocks, TextInTheDisksFormIsWrittenAsTheCharactersWouldBe) {
  // Text that has no 0x1A or lone CR, as the converted text has none.
  std::mt19937 random(13);
  const char alphabet[] = {'S', '1', kEolChar, '\0'};
  for (int round = 0; round < 200; ++round) {
    const std::string text = SprinkledText(random, random() % 200000, 20, alphabet);
    const std::vector<std::size_t> splits = RandomSplits(random, 3, 1, 70000);
    const std::size_t space = round % 3 == 0 ? random() % 200000 : std::string::npos;
    EXPECT_EQ(WriteFile(text, splits, space, Pieces::kDiskTextAndChars),
              WriteFile(text, {}, space))
        << round;
  }
  // A line end split between two blocks.
  const std::string text = std::string(511, 'x') + kEolChar + "y";
  EXPECT_EQ(WriteFile(text, {600}).bytes, std::string(511, 'x') + "\r\ny\x1A");
}

TEST(TextBlocks, WritingToAFileOpenForReadingIsRefusedAlike) {
  FakeHostFiles host;
  ScopedHost scoped(host);
  host.files["IN.OBJ"].bytes = "abc";
  FileRec f;
  FileLookup(f, "DK:IN.OBJ", false);
  char ch;
  FileReadChar(f, ch);
  FileWriteChar(f, 'x');
  EXPECT_EQ(f.result, resWrongState);
  f.result = resOk;
  FileWriteDiskText(f, "xyz\r\n");
  EXPECT_EQ(f.result, resWrongState);
  FileClose(f);
  EXPECT_EQ(host.files["IN.OBJ"].bytes, "abc");
}

}  // namespace
}  // namespace ostrel
