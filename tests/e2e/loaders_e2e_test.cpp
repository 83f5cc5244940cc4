// The outputs as loaders take them: each option's output read back by
// objcopy and srec_cat must load the image that they read from the Intel HEX
// input (moved by --offset, with the start of --start), in the form the
// option promises; and mspdebug's simulator must load the same memory from
// an output without the end mark as from its input. The inputs are made by
// objcopy from random bytes, as a toolchain writes them: 02 and 04 bases,
// 03 and 05 starts, gaps, and images joined out of address order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "support/hex_records.h"
#include "support/image_readers.h"

namespace ostrel::e2e {
namespace {

using testing::DecodeSRecord;
using testing::FileKind;
using testing::LoadedImage;
using testing::ReadImage;
using testing::SRecordFields;

// One run of objcopy over random bytes: `size` of them loaded at `address`,
// with a start address record when `start` is given.
struct Piece {
  std::uint32_t address;
  std::size_t size;
  std::optional<std::uint32_t> start;
};

struct Fixture {
  const char* name;
  std::vector<Piece> pieces;  // in the order the file holds them
  // The end record: :00000001FF, one whose address field holds a start
  // (as 8080-era tools wrote it), or none at all.
  enum class End { kPlain, kWithAddress, kNone } end = End::kPlain;
  // Text after the end record, which every output passes through.
  std::string after = "";

  bool GivesStart() const {
    if (end == End::kWithAddress) return true;
    for (const Piece& piece : pieces) {
      if (piece.start) return true;
    }
    return false;
  }
};

// The lines objcopy writes for one piece, without its end record.
std::string PieceRecords(const TempDir& dir, const Piece& piece, std::mt19937& random) {
  std::string bytes(piece.size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  dir.Write("piece.bin", bytes);
  std::vector<std::string> words = {"objcopy", "-I", "binary", "-O", "ihex",
                                    "--change-section-address", ".data=" + std::to_string(piece.address)};
  if (piece.start) words.push_back("--set-start=" + std::to_string(*piece.start));
  words.push_back(dir.File("piece.bin"));
  words.push_back(dir.File("piece.hex"));
  const testing::ToolRun run = testing::RunTool(dir, words);
  if (run.exitCode != 0) throw std::runtime_error("objcopy made no Intel HEX: " + run.err);
  std::string records;
  for (const std::string& line : testing::TextLines(dir.Read("piece.hex"))) {
    if (line != ":00000001FF") records += line + "\r\n";
  }
  return records;
}

// The fixture's Intel HEX text. Each piece after the first sets its base
// itself, as a linker that joins images does: objcopy writes none below
// 64 KiB.
std::string MakeInput(const TempDir& dir, const Fixture& fixture) {
  // Random, but the same bytes in every run.
  std::seed_seq seed(fixture.name, fixture.name + std::strlen(fixture.name));
  std::mt19937 random(seed);
  std::string text;
  for (std::size_t i = 0; i < fixture.pieces.size(); ++i) {
    if (i > 0) text += testing::HexRecord(4, 0, {0, 0}) + "\r\n";
    text += PieceRecords(dir, fixture.pieces[i], random);
  }
  if (fixture.end == Fixture::End::kPlain) text += ":00000001FF\r\n";
  if (fixture.end == Fixture::End::kWithAddress) text += ":00400001BF\r\n";
  return text + fixture.after;
}

// 16-bit addresses within the simulator's memory, a 03 start.
const Fixture kSmall{"small", {{0xC000, 1000, 0xC000}, {0x8010, 500, {}}, {0x9000, 3, {}}}};
// 02 bases across 64 KiB, a 03 start.
const Fixture kSegments{"segments", {{0x0200, 64, {}}, {0x1FF80, 300, 0x1FF80}}};
// 04 bases across 64 KiB, a 05 start.
const Fixture kLinear{"linear", {{0x08020000, 100, {}}, {0x0800FF00, 600, 0x08000123}, {0x08000000, 256, {}}}};
const Fixture kEndRecordStart{"end record start", {{0x0100, 200, {}}}, Fixture::End::kWithAddress};
const Fixture kNoEndRecord{"no end record", {{0x2000, 100, {}}, {0x12000, 50, 0x12000}}, Fixture::End::kNone};
// No start address; notes after the end record, one line ended by a lone CR.
const Fixture kNoStartWithText{"no start, with text",
                               {{0x3000, 77, {}}},
                               Fixture::End::kPlain,
                               ";built 2024-05-01\r\n;sum 5A3C\r;end\r\n"};
// Enough bytes for more than 65,535 records of one byte: a three-byte count.
const Fixture kLarge{"large", {{0x10000, 70000, 0x10000}}};

const std::vector<const Fixture*> kEvery = {&kSmall, &kSegments, &kLinear, &kEndRecordStart, &kNoStartWithText};

// What the options of a case ask for, said again here so that each claim
// can be checked on the output.
struct OptionsCase {
  std::vector<std::string> words;
  std::vector<const Fixture*> fixtures;
  int width = 0;             // --s1, --s2, --s3
  unsigned recordBytes = 0;  // --record-bytes
  std::optional<std::string> header = {};
  bool count = false;
  std::int64_t offset = 0;
  std::optional<std::uint32_t> start = {};
  bool lf = false;
  bool endMark = true;
};

std::string Describe(const OptionsCase& c, const Fixture& fixture) {
  std::string text = fixture.name;
  text += ", ostrel";
  for (const std::string& word : c.words) text += " " + word;
  return text;
}

// The start address the output must carry, if any.
std::optional<std::uint32_t> ExpectedStart(const LoadedImage& input, const OptionsCase& c, const Fixture& fixture) {
  if (c.start) return c.start;
  if (fixture.end == Fixture::End::kNone) return std::nullopt;  // nor an end record
  if (!fixture.GivesStart()) return 0;  // not moved by --offset
  return static_cast<std::uint32_t>(input.start.value_or(0) + c.offset);
}

// The image the output must load, from the one its input loads, with the
// start as the reader shows it: objcopy shows none as 0, srec_cat shows a 0
// as none.
enum class NoStart { kAsZero, kZeroAsNone };

LoadedImage Expected(const LoadedImage& input, const OptionsCase& c, const Fixture& fixture, NoStart none) {
  LoadedImage want = testing::Moved(input, c.offset);
  want.start = ExpectedStart(input, c, fixture);
  if (none == NoStart::kAsZero && !want.start) want.start = 0;
  if (none == NoStart::kZeroAsNone && want.start == 0) want.start.reset();
  return want;
}

LoadedImage WithoutStartZero(LoadedImage image) {
  if (image.start == 0) image.start.reset();
  return image;
}

// The text after the end record as the output passes it through: each
// line end (CR LF, a lone CR or LF) is the output's own.
std::string ExpectedAfter(const Fixture& fixture, bool lf) {
  const std::string lineEnd = lf ? "\n" : "\r\n";
  std::string text;
  for (std::size_t i = 0; i < fixture.after.size(); ++i) {
    const char c = fixture.after[i];
    if (c == '\r' && i + 1 < fixture.after.size() && fixture.after[i + 1] == '\n') ++i;
    if (c == '\r' || c == '\n') text += lineEnd;
    else text += c;
  }
  return text;
}

// The claims on the output's own text: the line ends, the end mark, each
// record well formed, the widths, the header, the count and the layout.
void CheckForm(const std::string& output, const OptionsCase& c, const Fixture& fixture) {
  const std::string what = Describe(c, fixture);
  ASSERT_FALSE(output.empty()) << what;
  EXPECT_EQ(output.back() == '\x1A', c.endMark) << what;
  EXPECT_EQ(output.find('\x1A'), c.endMark ? output.size() - 1 : std::string::npos) << what;
  const std::string text = c.endMark ? output.substr(0, output.size() - 1) : output;
  ASSERT_EQ(text.back(), '\n') << what;
  if (c.lf) {
    EXPECT_EQ(text.find('\r'), std::string::npos) << what;
  }

  // The records, up to the end record, and the text after it.
  std::vector<SRecordFields> records;
  std::size_t at = 0;
  while (at < text.size() && (records.empty() || records.back().type < '7')) {
    std::size_t lineEnd = text.find('\n', at);
    ASSERT_NE(lineEnd, std::string::npos) << what;
    if (!c.lf) {
      ASSERT_TRUE(lineEnd > at && text[lineEnd - 1] == '\r') << what << ": a line end without its CR at " << lineEnd;
    }
    const std::string line = text.substr(at, lineEnd - at - (c.lf ? 0 : 1));
    const std::optional<SRecordFields> record = DecodeSRecord(line);
    ASSERT_TRUE(record) << what << ": not an S-record with a right checksum: " << line;
    records.push_back(*record);
    at = lineEnd + 1;
  }
  EXPECT_EQ(text.substr(at), ExpectedAfter(fixture, c.lf)) << what << ": the text after the end record";
  ASSERT_FALSE(records.empty()) << what;

  std::string types;
  std::size_t dataRecords = 0;
  for (const SRecordFields& record : records) {
    types += record.type;
    if (record.type >= '1' && record.type <= '3') ++dataRecords;
  }
  // The order: [S0] data [S5 or S6] [end record].
  const std::size_t firstData = types.find_first_of("123");
  const std::size_t lastData = types.find_last_of("123");
  const std::size_t end = types.find_first_of("789");
  EXPECT_EQ(types.find_first_of("0"), c.header ? std::size_t{0} : std::string::npos) << what << ": " << types;
  EXPECT_EQ(types.find_last_of("0"), c.header ? std::size_t{0} : std::string::npos) << what << ": " << types;
  if (c.header) {
    const std::string shown(records[0].data.begin(), records[0].data.end());
    EXPECT_EQ(shown, c.header->empty() ? "OUT.MOT" : *c.header) << what;
    EXPECT_EQ(records[0].address, 0u) << what;
  }
  const bool ended = fixture.end != Fixture::End::kNone || c.start;
  EXPECT_EQ(end, ended ? types.size() - 1 : std::string::npos) << what << ": " << types;
  EXPECT_EQ(types.find_first_of("789"), types.find_last_of("789")) << what << ": " << types;
  const std::size_t countAt = types.find_first_of("56");
  if (c.count) {
    ASSERT_NE(countAt, std::string::npos) << what << ": no count record";
    EXPECT_EQ(countAt, types.find_last_of("56")) << what << ": " << types;
    EXPECT_EQ(countAt, lastData + 1) << what << ": " << types;
    EXPECT_EQ(records[countAt].type, dataRecords <= 0xFFFF ? '5' : '6') << what;
    EXPECT_EQ(records[countAt].address, dataRecords) << what;
  } else {
    EXPECT_EQ(countAt, std::string::npos) << what << ": " << types;
  }
  if (c.width != 0) {
    const char data = static_cast<char>('0' + c.width);
    EXPECT_EQ(types.substr(firstData, lastData + 1 - firstData).find_first_not_of(data), std::string::npos)
        << what << ": " << types;
    if (end != std::string::npos) {
      EXPECT_EQ(types[end], static_cast<char>('0' + 10 - c.width)) << what;
    }
  }
  if (c.recordBytes != 0) {
    // Ascending, each address once, and a record short of N bytes only at
    // a gap or at a multiple of N. The first record that is not is shown.
    const LoadedImage image = testing::ImageOfSRecords(records);
    const std::uint64_t n = c.recordBytes;
    std::uint64_t next = 0;
    for (const SRecordFields& record : records) {
      if (record.type < '1' || record.type > '3') continue;
      const std::uint64_t from = record.address;
      const std::uint64_t to = from + record.data.size();  // one past the last byte
      const bool shortAtStart = from % n != 0 && image.bytes.count(static_cast<std::uint32_t>(from - 1)) != 0;
      const bool shortAtEnd = to % n != 0 && image.bytes.count(static_cast<std::uint32_t>(to)) != 0;
      if (record.data.empty() || from < next || record.data.size() > n || from / n != (to - 1) / n ||
          shortAtStart || shortAtEnd) {
        ADD_FAILURE() << what << ": the record of " << record.data.size() << " bytes at " << std::hex << from
                      << (from < next ? " is out of order or overlaps"
                          : shortAtStart || shortAtEnd ? " is short, though no gap or multiple of N comes"
                                                       : " does not fit N or crosses a multiple of N");
        break;
      }
      next = to;
    }
  }
}

// Runs the case on the fixture and holds the output against the input as
// both readers load them.
void CheckCase(const OptionsCase& c, const Fixture& fixture) {
  const std::string what = Describe(c, fixture);
  TempDir dir;
  dir.Write("IN.OBJ", MakeInput(dir, fixture));
  std::vector<std::string> args = c.words;
  args.insert(args.end(), {"IN", "OUT"});
  const ProgramResult result = RunWithPipes(dir, args);
  ASSERT_EQ(result.exitCode, 0) << what << ": " << result.err;
  const std::string output = dir.Read("OUT.MOT");
  CheckForm(output, c, fixture);

  // objcopy refuses an end mark after an output without an end record.
  if (c.endMark && fixture.end == Fixture::End::kNone && !c.start) return;
  const ReadImage objcopyIn = testing::ReadByObjcopy(dir.File("IN.OBJ"), FileKind::kIntelHex);
  const ReadImage objcopyOut = testing::ReadByObjcopy(dir.File("OUT.MOT"), FileKind::kSRecords);
  ASSERT_TRUE(objcopyIn.ok()) << what << ": " << objcopyIn.error;
  ASSERT_TRUE(objcopyOut.ok()) << what << ": " << objcopyOut.error;
  const LoadedImage objcopyWant = Expected(objcopyIn.image, c, fixture, NoStart::kAsZero);
  EXPECT_TRUE(objcopyOut.image == objcopyWant)
      << what << ": objcopy loads another image: " << testing::ImageDifference(objcopyWant, objcopyOut.image);

  const ReadImage srecCatIn = testing::ReadBySrecCat(dir.File("IN.OBJ"), FileKind::kIntelHex);
  const ReadImage srecCatOut = testing::ReadBySrecCat(dir.File("OUT.MOT"), FileKind::kSRecords);
  ASSERT_TRUE(srecCatIn.ok()) << what << ": " << srecCatIn.error;
  ASSERT_TRUE(srecCatOut.ok()) << what << ": " << srecCatOut.error;
  const LoadedImage srecCatWant = Expected(srecCatIn.image, c, fixture, NoStart::kZeroAsNone);
  const LoadedImage srecCatGot = WithoutStartZero(srecCatOut.image);
  EXPECT_TRUE(srecCatGot == srecCatWant)
      << what << ": srec_cat loads another image: " << testing::ImageDifference(srecCatWant, srecCatGot);
  // The two readers agree on the input, or the fixture proves nothing.
  EXPECT_TRUE(srecCatIn.image.bytes == objcopyIn.image.bytes) << what;
}

#define NEED_READERS()              \
  do {                              \
    OSTREL_NEED_TOOL("objcopy");    \
    OSTREL_NEED_TOOL("srec_cat");   \
  } while (false)

void CheckCases(const std::vector<OptionsCase>& cases) {
  for (const OptionsCase& c : cases) {
    for (const Fixture* fixture : c.fixtures) {
      CheckCase(c, *fixture);
    }
  }
}

TEST(LoadersE2E, WithoutOptionsTheReadersLoadTheInputsImageAndStart) {
  NEED_READERS();
  // The start of an end record's address field too, as both readers take it.
  CheckCases({{.words = {}, .fixtures = kEvery}});
}

TEST(LoadersE2E, AForcedWidthWritesEveryRecordInIt) {
  NEED_READERS();
  CheckCases({
      {.words = {"--s1"}, .fixtures = {&kSmall, &kEndRecordStart}, .width = 1},
      {.words = {"--s2"}, .fixtures = {&kSmall, &kSegments, &kEndRecordStart}, .width = 2},
      {.words = {"--s3"}, .fixtures = kEvery, .width = 3},
  });
}

TEST(LoadersE2E, RecordBytesLaysTheSameImageOutInAlignedRecords) {
  NEED_READERS();
  CheckCases({
      {.words = {"--record-bytes=16"}, .fixtures = kEvery, .recordBytes = 16},
      {.words = {"--record-bytes=1"}, .fixtures = {&kSmall}, .recordBytes = 1},
      {.words = {"--record-bytes=250", "--s1"}, .fixtures = {&kSmall}, .width = 1, .recordBytes = 250},
      {.words = {"--s2", "--record-bytes=32"}, .fixtures = {&kSegments}, .width = 2, .recordBytes = 32},
      // The multiples of N are those of the output's addresses.
      {.words = {"--offset=3", "--record-bytes=16"}, .fixtures = {&kSmall}, .recordBytes = 16, .offset = 3},
  });
}

TEST(LoadersE2E, HeaderAndCountRecordsAreWhereReadersLookForThem) {
  NEED_READERS();
  CheckCases({
      {.words = {"--header"}, .fixtures = kEvery, .header = ""},
      {.words = {"--header=BOOT 1", "--s3"}, .fixtures = {&kSmall}, .width = 3, .header = "BOOT 1"},
      {.words = {"--header=" + std::string(60, '~')}, .fixtures = {&kLinear}, .header = std::string(60, '~')},
      // srec_cat holds the count against the records it read.
      {.words = {"--count"}, .fixtures = kEvery, .count = true},
      {.words = {"--count", "--header", "--s3", "--record-bytes=8"},
       .fixtures = {&kSegments},
       .width = 3,
       .recordBytes = 8,
       .header = "",
       .count = true},
      {.words = {"--record-bytes=1", "--count"}, .fixtures = {&kLarge}, .recordBytes = 1, .count = true},
  });
}

TEST(LoadersE2E, OffsetMovesTheImageAndStartSetsTheStart) {
  NEED_READERS();
  CheckCases({
      {.words = {"--offset=0x100"}, .fixtures = kEvery, .offset = 0x100},
      // An image linked at 0x08000000, loaded at 0.
      {.words = {"--offset=-0x08000000"}, .fixtures = {&kLinear}, .offset = -0x08000000},
      // The width follows the new addresses.
      {.words = {"--offset=0x10000"}, .fixtures = {&kSmall}, .offset = 0x10000},
      {.words = {"--offset=4294901760"}, .fixtures = {&kSmall}, .offset = 4294901760},
      {.words = {"--start=0x1234"}, .fixtures = kEvery, .start = 0x1234},
      {.words = {"--start=0"}, .fixtures = {&kEndRecordStart}, .start = 0},
      {.words = {"--s3", "--start=0xFFFFFFFF"}, .fixtures = {&kSmall}, .width = 3, .start = 0xFFFFFFFF},
      // --offset does not move the start of --start.
      {.words = {"--offset=0x100", "--start=0x20"}, .fixtures = {&kSegments}, .offset = 0x100, .start = 0x20},
  });
}

TEST(LoadersE2E, AnInputWithoutEndRecordGetsOneUnderStart) {
  NEED_READERS();
  CheckCases({
      {.words = {"--start=0x12000"}, .fixtures = {&kNoEndRecord}, .start = 0x12000},
      {.words = {"--start=0x12000", "--s3", "--count"},
       .fixtures = {&kNoEndRecord},
       .width = 3,
       .count = true,
       .start = 0x12000},
      // Without it the output has no end record, and objcopy reads it only
      // without the end mark.
      {.words = {"--no-end-mark"}, .fixtures = {&kNoEndRecord}, .endMark = false},
  });
}

TEST(LoadersE2E, LineEndsAndTheEndMark) {
  NEED_READERS();
  CheckCases({
      {.words = {"--lf"}, .fixtures = kEvery, .lf = true},
      {.words = {"--no-end-mark"}, .fixtures = kEvery, .endMark = false},
      {.words = {"--lf", "--no-end-mark"}, .fixtures = {&kLinear}, .lf = true, .endMark = false},
  });
}

TEST(LoadersE2E, TheCommonestNeedsTogether) {
  NEED_READERS();
  CheckCases({
      // A loader that takes only S3 records of 16 bytes, with LF line ends.
      {.words = {"--s3", "--record-bytes=16", "--lf"}, .fixtures = kEvery, .width = 3, .recordBytes = 16, .lf = true},
      {.words = {"--s3", "--record-bytes=32", "--header=APP", "--count", "--offset=-0x07FF0000", "--start=0x400",
                 "--lf", "--no-end-mark"},
       .fixtures = {&kLinear},
       .width = 3,
       .recordBytes = 32,
       .header = "APP",
       .count = true,
       .offset = -0x07FF0000,
       .start = 0x400,
       .lf = true,
       .endMark = false},
      // `--` ends the options.
      {.words = {"--count", "--"}, .fixtures = {&kSmall}, .count = true},
  });
}

// mspdebug: the simulated MSP430 loads the output (which must then have no
// end mark) as it loads the input. The fixture's memory lies within the
// simulator's.
struct SimulatorCase {
  std::vector<std::string> words;
  std::int64_t offset = 0;
};

TEST(LoadersE2E, TheSimulatorLoadsTheSameMemoryFromOutputsWithoutTheEndMark) {
  OSTREL_NEED_TOOL("objcopy");
  OSTREL_NEED_TOOL("mspdebug");
  TempDir dir;
  dir.Write("IN.OBJ", MakeInput(dir, kSmall));
  const testing::SimulatorMemory input = testing::LoadInSimulator(dir.File("IN.OBJ"));
  ASSERT_TRUE(input.ok()) << input.error;

  // Today's output, with its end mark, is refused at the mark's line.
  ProgramResult result = RunWithPipes(dir, {"IN", "OUT"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const testing::SimulatorMemory refused = testing::LoadInSimulator(dir.File("OUT.MOT"));
  EXPECT_NE(refused.error.find("garbage"), std::string::npos) << refused.error;

  const SimulatorCase cases[] = {
      {{"--no-end-mark"}},
      {{"--no-end-mark", "--lf"}},
      {{"--s3", "--record-bytes=16", "--lf", "--no-end-mark"}},
      {{"--no-end-mark", "--s2", "--header", "--count"}},
      // Its lines hold at most 127 characters with their line end: S3
      // records of 55 bytes with CR LF are the longest it takes.
      {{"--no-end-mark", "--s3", "--record-bytes=55", "--start=0x8000"}},
      {{"--no-end-mark", "--offset=-0x7000", "--record-bytes=7"}, -0x7000},
  };
  for (const SimulatorCase& c : cases) {
    std::string what = "ostrel";
    for (const std::string& word : c.words) what += " " + word;
    std::vector<std::string> args = c.words;
    args.insert(args.end(), {"IN", "OUT", "Y"});
    result = RunWithPipes(dir, args);
    ASSERT_EQ(result.exitCode, 0) << what << ": " << result.err;
    const testing::SimulatorMemory output = testing::LoadInSimulator(dir.File("OUT.MOT"));
    ASSERT_TRUE(output.ok()) << what << ": " << output.error;
    // The input's memory, moved by the offset; what falls out of the
    // simulator's memory is erased.
    std::vector<std::uint8_t> want(output.bytes.size(), 0xFF);
    for (std::size_t i = 0; i < input.bytes.size(); ++i) {
      const std::int64_t at = static_cast<std::int64_t>(i) + c.offset;
      if (at >= 0 && at < static_cast<std::int64_t>(want.size())) want[static_cast<std::size_t>(at)] = input.bytes[i];
    }
    EXPECT_TRUE(output.bytes == want) << what << ": the simulator holds other bytes";
  }
}

// A CCS C file ends with comments after its end record, which mspdebug
// refuses as garbage: --records-only leaves them out, and it loads.
TEST(LoadersE2E, TheSimulatorLoadsACcsFileWithRecordsOnly) {
  OSTREL_NEED_TOOL("mspdebug");
  TempDir dir;
  dir.Write("IN.OBJ", ":100200000102030405060708090A0B0C0D0E0F1066\r\n"
                      ":04021000A1B2C3D400\r\n"
                      ":00000001FF\r\n"
                      ";PIC16F88\r\n"
                      ";CRC=2B13  CREATED=\"04-Kas-21 16:08\"\r\n"
                      "\r\n");
  std::vector<std::uint8_t> want(0x40, 0xFF);
  for (unsigned i = 0; i < 16; ++i) want[i] = static_cast<std::uint8_t>(i + 1);
  want[0x10] = 0xA1;
  want[0x11] = 0xB2;
  want[0x12] = 0xC3;
  want[0x13] = 0xD4;

  ProgramResult result = RunWithPipes(dir, {"--no-end-mark", "IN", "OUT"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const testing::SimulatorMemory refused = testing::LoadInSimulator(dir.File("OUT.MOT"), 0x200, 0x40);
  EXPECT_NE(refused.error.find("garbage"), std::string::npos) << refused.error;

  result = RunWithPipes(dir, {"--records-only", "--no-end-mark", "IN", "OUT", "Y"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err,
            "ostrel: IN.OBJ:4: warning: 3 lines are not records (the first: \";PIC16F88\"); they "
            "are left out\n");
  const testing::SimulatorMemory loaded = testing::LoadInSimulator(dir.File("OUT.MOT"), 0x200, 0x40);
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  EXPECT_TRUE(loaded.bytes == want) << "the simulator holds other bytes";
}

}  // namespace
}  // namespace ostrel::e2e
