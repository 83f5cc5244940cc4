// What a file loads, as other programs read it: objcopy and srec_cat give
// the image (each address with its byte, and the start address), and
// mspdebug's simulator the memory of an MSP430 after loading the file. The
// tests hold the program's outputs against what these make of its inputs.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace ostrel::testing {

// The memory a file loads: each address once, with the last value the file
// gives it, as a loader keeps it; and the start address, if there is one.
struct LoadedImage {
  std::map<std::uint32_t, std::uint8_t> bytes;
  std::optional<std::uint32_t> start;
  bool operator==(const LoadedImage&) const = default;
};

// One S-record, decoded: its type digit, address and data bytes.
struct SRecordFields {
  char type = '0';
  std::uint32_t address = 0;
  std::vector<std::uint8_t> data;
};

// The lines of `text`, each without its LF and a CR before it.
inline std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(from, end - from));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

// Decodes one line as an S-record: its count, address width and checksum
// must be right. Nothing for any other line.
inline std::optional<SRecordFields> DecodeSRecord(std::string_view line) {
  static constexpr int kAddressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
  if (line.size() < 4 || line[0] != 'S' || line[1] < '0' || line[1] > '9' || line[1] == '4') {
    return std::nullopt;
  }
  std::vector<unsigned> bytes;
  for (std::size_t at = 2; at + 1 < line.size(); at += 2) {
    unsigned value = 0;
    for (char digit : line.substr(at, 2)) {
      value <<= 4;
      if (digit >= '0' && digit <= '9') value |= static_cast<unsigned>(digit - '0');
      else if (digit >= 'A' && digit <= 'F') value |= static_cast<unsigned>(digit - 'A' + 10);
      else if (digit >= 'a' && digit <= 'f') value |= static_cast<unsigned>(digit - 'a' + 10);
      else return std::nullopt;
    }
    bytes.push_back(value);
  }
  const int addressBytes = kAddressBytes[line[1] - '0'];
  if (line.size() % 2 != 0 || bytes.empty() || bytes[0] != bytes.size() - 1 ||
      bytes.size() < static_cast<std::size_t>(addressBytes) + 2) {
    return std::nullopt;
  }
  unsigned sum = 0;
  for (unsigned value : bytes) sum += value;
  if ((sum & 0xFF) != 0xFF) return std::nullopt;
  SRecordFields record;
  record.type = line[1];
  for (int i = 0; i < addressBytes; ++i) {
    record.address = (record.address << 8) | bytes[1 + static_cast<std::size_t>(i)];
  }
  for (std::size_t i = 1 + static_cast<std::size_t>(addressBytes); i + 1 < bytes.size(); ++i) {
    record.data.push_back(static_cast<std::uint8_t>(bytes[i]));
  }
  return record;
}

// The image of decoded S-records: data from S1, S2 and S3, the start from
// S7, S8 or S9.
inline LoadedImage ImageOfSRecords(const std::vector<SRecordFields>& records) {
  LoadedImage image;
  for (const SRecordFields& record : records) {
    if (record.type >= '1' && record.type <= '3') {
      for (std::size_t i = 0; i < record.data.size(); ++i) {
        image.bytes[record.address + static_cast<std::uint32_t>(i)] = record.data[i];
      }
    } else if (record.type >= '7') {
      image.start = record.address;
    }
  }
  return image;
}

// The image moved by `offset`, as --offset moves it.
inline LoadedImage Moved(const LoadedImage& image, std::int64_t offset) {
  LoadedImage moved;
  for (const auto& [address, value] : image.bytes) {
    moved.bytes[static_cast<std::uint32_t>(address + offset)] = value;
  }
  if (image.start) moved.start = static_cast<std::uint32_t>(*image.start + offset);
  return moved;
}

// What tells `got` from `want`, for a test's message: the first address
// where they part, the number of bytes each loads, and the starts.
inline std::string ImageDifference(const LoadedImage& want, const LoadedImage& got) {
  std::ostringstream text;
  text << std::hex << std::uppercase;
  auto w = want.bytes.begin();
  auto g = got.bytes.begin();
  while (w != want.bytes.end() && g != got.bytes.end() && *w == *g) ++w, ++g;
  if (w != want.bytes.end() || g != got.bytes.end()) {
    text << "first difference at ";
    if (w == want.bytes.end() || (g != got.bytes.end() && g->first < w->first)) {
      text << g->first << ", which only the output loads; ";
    } else if (g == got.bytes.end() || w->first < g->first) {
      text << w->first << ", which the output does not load; ";
    } else {
      text << w->first << ": " << unsigned{g->second} << " for " << unsigned{w->second} << "; ";
    }
  }
  text << std::dec << got.bytes.size() << " bytes loaded for " << want.bytes.size() << std::hex << "; start ";
  if (got.start) text << *got.start; else text << "none";
  text << " for ";
  if (want.start) text << *want.start; else text << "none";
  return text.str();
}

// What a reader made of a file; `error` holds its complaint when it failed.
struct ReadImage {
  LoadedImage image;
  std::string error;
  bool ok() const { return error.empty(); }
};

// The image of the S-records that `tool` wrote as `text`, into `read`; an
// error naming the tool and the line when a line is no S-record.
inline void ReadSRecordText(const std::string& text, const std::string& tool, ReadImage& read) {
  std::vector<SRecordFields> records;
  for (const std::string& line : TextLines(text)) {
    const std::optional<SRecordFields> record = DecodeSRecord(line);
    if (!record) {
      read.error = tool + " wrote a line that is no S-record: " + line;
      return;
    }
    records.push_back(*record);
  }
  read.image = ImageOfSRecords(records);
}

// Whether `name` is a program on PATH.
inline bool ToolInstalled(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// What a tool that ran wrote, and how it ended.
struct ToolRun {
  int exitCode = -1;  // -1 when it could not be started or did not exit
  std::string out;
  std::string err;
};

// Runs `words` (the tool first, found on PATH) with standard input empty and
// its output in files of `dir`, so that no pipe can fill up.
inline ToolRun RunTool(const TempDir& dir, const std::vector<std::string>& words) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::string outFile = dir.File("tool.out");
  const std::string errFile = dir.File("tool.err");
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> copies(words);
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  ToolRun run;
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.err = words[0] + " could not be started";
    return run;
  }
  int status = 0;
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = dir.Read("tool.out");
  run.err = dir.Read("tool.err");
  return run;
}

enum class FileKind { kIntelHex, kSRecords };

// The image as objcopy reads the file, written again by it as S3 records
// with an S7 start, which it always writes (0 when the file gives none).
inline ReadImage ReadByObjcopy(const std::string& file, FileKind kind) {
  TempDir work;
  const ToolRun run = RunTool(work, {"objcopy", "-I", kind == FileKind::kIntelHex ? "ihex" : "srec",
                                     "-O", "srec", "--srec-forceS3", file, work.File("image.s3")});
  ReadImage read;
  if (run.exitCode != 0) {
    // A file with no data at all is an empty image, not a fault.
    if (run.err.find("has no sections") == std::string::npos) {
      read.error = "objcopy: " + run.err;
      return read;
    }
    read.image.start = 0;
    return read;
  }
  ReadSRecordText(work.Read("image.s3"), "objcopy", read);
  return read;
}

// The image as srec_cat reads the file, which it writes to its standard
// output as S3 records; it writes a start record only when the file gives
// a start address (an Intel HEX end record with address 0 gives none). It
// checks an S5 or S6 count and refuses a wrong one. Bytes given twice keep
// the later value.
inline ReadImage ReadBySrecCat(const std::string& file, FileKind kind) {
  TempDir work;
  const ToolRun run =
      RunTool(work, {"srec_cat", "-multiple", file, kind == FileKind::kIntelHex ? "-intel" : "-motorola",
                     "-o", "-", "-motorola", "-address-length=4"});
  ReadImage read;
  if (run.exitCode != 0) {
    read.error = "srec_cat: " + run.err;
    return read;
  }
  ReadSRecordText(run.out, "srec_cat", read);
  return read;
}

// What mspdebug's simulated MSP430 holds after loading a file.
struct SimulatorMemory {
  std::vector<std::uint8_t> bytes;
  std::string error;
  bool ok() const { return error.empty(); }
};

// The simulator's memory ends at 0xFFFF, and below 0x200 lie its
// peripherals' registers, which keep nothing written there: a file for it
// loads within kSimulatorMemoryFrom and kSimulatorMemoryEnd. It erases the
// memory to 0xFF before loading, takes Intel HEX and S-records alike
// (telling them apart by their text), and dumps memory as lines of
// "    0ADDRS: xx xx ... |text|", 16 bytes a line.
constexpr std::uint32_t kSimulatorMemoryFrom = 0x200;
constexpr std::uint32_t kSimulatorMemoryEnd = 0x10000;

// The memory from `from` for `length` bytes (both multiples of 16) after
// `file` was loaded.
inline SimulatorMemory LoadInSimulator(const std::string& file, std::uint32_t from = kSimulatorMemoryFrom,
                                       std::uint32_t length = kSimulatorMemoryEnd - kSimulatorMemoryFrom) {
  TempDir work;
  std::ostringstream dump;
  dump << std::hex << "md 0x" << from << " 0x" << length;
  const ToolRun run = RunTool(work, {"mspdebug", "-q", "sim", "prog " + file, dump.str()});
  SimulatorMemory memory;
  if (run.exitCode != 0) {
    memory.error = "mspdebug: " + run.err;
    return memory;
  }
  std::uint32_t next = from;
  for (const std::string& line : TextLines(run.out)) {
    const std::size_t colon = line.find(':');
    if (line.rfind("    ", 0) != 0 || colon == std::string::npos) continue;
    if (std::stoul(line.substr(0, colon), nullptr, 16) != next) {
      memory.error = "mspdebug dumped a line out of place: " + line;
      return memory;
    }
    for (std::size_t i = 0; i < 16; ++i) {
      memory.bytes.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(colon + 2 + 3 * i, 2), nullptr, 16)));
    }
    next += 16;
  }
  if (memory.bytes.size() != length) memory.error = "mspdebug dumped too little:\n" + run.out;
  return memory;
}

}  // namespace ostrel::testing

// A test that needs `tool` skips when it is missing, but fails in CI, where
// tools/install_test_tools.sh installs it.
#define OSTREL_NEED_TOOL(tool)                                                              \
  do {                                                                                      \
    if (!::ostrel::testing::ToolInstalled(tool)) {                                          \
      if (std::getenv("CI") != nullptr) {                                                   \
        FAIL() << (tool) << " is missing; tools/install_test_tools.sh installs it";         \
      }                                                                                     \
      GTEST_SKIP() << (tool) << " is not installed";                                        \
    }                                                                                       \
  } while (false)
