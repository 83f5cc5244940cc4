// A large piece decoded into characters in parts gives what one pass over
// it gives, to the byte: the characters, how far it went, and the bytes left
// from an end mark on; and a file read in parts at positions reads as it
// does in order.
#include "files/disk_text_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "files/file_system.h"
#include "platform/host_files.h"
#include "run/part_threads.h"
#include "support/fake_host_files.h"
#include "support/faulty_host_files.h"

namespace ostrel {
namespace {

// Does the parts one after the other, the last first, so that a part that
// leaned on the one before it would show.
class BackwardsParts final : public PartRunner {
 public:
  std::size_t Width() const override { return 4; }
  void RunParts(std::size_t count, const std::function<void(std::size_t)>& part) override {
    for (std::size_t i = count; i-- > 0;) part(i);
  }
};

constexpr std::size_t kLead = 32;  // as the reading leaves before the bytes

// Record lines with CR LF, and here and there a lone CR, a lone LF and a
// 0x1E; `endMarkAt` puts an end mark there.
std::string DiskText(std::size_t size, unsigned seed, std::size_t endMarkAt = std::string::npos) {
  std::mt19937 random(seed);
  std::string bytes;
  while (bytes.size() < size) {
    bytes += ":10000000" + std::string(random() % 40, 'A');
    switch (random() % 50) {
      case 0: bytes += '\r'; break;
      case 1: bytes += '\n'; break;
      case 2: bytes += '\x1E'; break;
      default: bytes += "\r\n"; break;
    }
  }
  bytes.resize(size);
  if (endMarkAt < size) bytes[endMarkAt] = '\x1A';
  return bytes;
}

// Only CR LF pairs, `size` bytes of them: half as many characters as bytes,
// so that each part's place begins far below its bytes, over those of the
// parts before.
std::string LineEndsAlone(std::size_t size) {
  std::string pairs;
  while (pairs.size() < size) pairs += "\r\n";
  return pairs;
}

// `bytes` with the two bytes of `around` on each side of each cut.
std::string AtCuts(std::string bytes, const std::vector<std::size_t>& cuts, const char* around) {
  for (const std::size_t cut : cuts) bytes.replace(cut - 1, 2, around);
  return bytes;
}

// Where the stretches inside the parts that start at `cuts` begin, in a
// text of `size` bytes.
std::vector<std::size_t> StretchEdges(const std::vector<std::size_t>& cuts, std::size_t size) {
  std::vector<std::size_t> edges;
  for (std::size_t j = 0; j < cuts.size(); ++j) {
    const std::size_t end = j + 1 < cuts.size() ? cuts[j + 1] : size;
    for (std::size_t at = cuts[j] + kDecodeStretch; at + BlockSize < end; at += kDecodeStretch) {
      edges.push_back(at);
    }
  }
  return edges;
}

struct Turned {
  InPlaceText result;
  std::string chars;
  std::string afterStop;  // the bytes from where it stopped, up to 512
};

template <typename Apply>
Turned Turn(const std::string& bytes, Apply apply) {
  std::string text(kLead, '\0');
  text += bytes;
  Turned turned;
  turned.result = apply(text.data(), bytes.size());
  turned.chars = text.substr(0, turned.result.produced);
  turned.afterStop = text.substr(kLead + turned.result.consumed, 512);
  return turned;
}

TEST(DiskTextParts, PartsGiveWhatOnePassGives) {
  BackwardsParts backwards;
  WorkerPool pool(3);
  PartThreads threads(pool, 3);
  const std::size_t size = std::size_t{3} << 20;
  struct Case {
    std::string name;
    std::string bytes;
    bool more;
  };
  std::vector<Case> cases = {
      {"lines", DiskText(size, 1), true},
      {"lines, the last piece", DiskText(size, 2), false},
      {"an end mark in the second part", DiskText(size, 3, size / 4 + 1000), true},
      {"an end mark just before a part's end", DiskText(size, 4, size / 2 - 100), true},
      {"a CR at the very end", DiskText(size, 5) + "\r", true},
      {"a CR at the very end of the last piece", DiskText(size, 6) + "\r", false},
      {"too small to share", DiskText(100000, 7), true},
  };
  cases.push_back({"line ends alone", LineEndsAlone(size), true});
  cases.push_back({"line ends alone, the last piece", LineEndsAlone(size) + "x", false});
  // A CR LF, and a lone CR, where the even cuts fall.
  const std::pair<const char*, const char*> arounds[] = {
      {"CR LF at the cuts", "\r\n"}, {"a lone CR at the cuts", "\rA"}, {"LF CR at the cuts", "\n\r"}};
  const std::string base = DiskText(size, 8);
  const std::vector<std::size_t> cuts = {0, size / 4, size / 2, size / 4 * 3};
  for (const auto& [name, around] : arounds) {
    cases.push_back({name, AtCuts(base, {cuts.begin() + 1, cuts.end()}, around), true});
    cases.push_back({std::string(name) + ", and at the stretch edges",
                     AtCuts(base, StretchEdges(cuts, size), around), true});
  }
  cases.push_back(
      {"an end mark at a stretch's first byte", DiskText(size, 9, size / 4 + kDecodeStretch), true});
  cases.push_back(
      {"an end mark in a part's last stretch", DiskText(size, 10, size / 2 - 1000), true});
  PartRunner* const runners[] = {&backwards, &threads};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Turned whole = Turn(c.bytes, [&](char* text, std::size_t n) {
      return ApplyDiskTextInPlace(text, kLead, n, c.more);
    });
    for (PartRunner* runner : runners) {
      const Turned parts = Turn(c.bytes, [&](char* text, std::size_t n) {
        return ApplyDiskTextInParts(text, kLead, n, c.more, *runner);
      });
      EXPECT_EQ(parts.result.consumed, whole.result.consumed);
      EXPECT_EQ(parts.result.produced, whole.result.produced);
      EXPECT_TRUE(parts.chars == whole.chars);
      EXPECT_TRUE(parts.afterStop == whole.afterStop);
    }
  }
}

// One file in memory that may be read at positions by several threads at
// once.
class PositionalHost final : public platform::HostFiles {
 public:
  PositionalHost(std::string bytes, bool positional)
      : bytes_(std::move(bytes)), positional_(positional) {}
  int Open(const std::string&, platform::Access, platform::FileHandle& handle) override {
    handle = 3;
    at_ = 0;
    return 0;
  }
  int Create(const std::string&, platform::FileHandle&) override { return EACCES; }
  int Read(platform::FileHandle, char* buffer, std::size_t size, std::size_t& got) override {
    got = std::min(size, bytes_.size() - std::min(at_, bytes_.size()));
    std::memcpy(buffer, bytes_.data() + at_, got);
    at_ += got;
    return 0;
  }
  bool ReadsAtPositions(platform::FileHandle) override { return positional_; }
  int ReadAt(platform::FileHandle, std::uint64_t position, char* buffer, std::size_t size,
             std::size_t& got) override {
    const std::size_t from = std::min<std::size_t>(position, bytes_.size());
    got = std::min(size, bytes_.size() - from);
    std::memcpy(buffer, bytes_.data() + from, got);
    return 0;
  }
  int Write(platform::FileHandle, const char*, std::size_t, std::size_t& put) override {
    put = 0;
    return EBADF;
  }
  int Seek(platform::FileHandle, std::uint64_t position) override {
    at_ = static_cast<std::size_t>(position);
    return 0;
  }
  int Size(platform::FileHandle, std::uint64_t& size) override {
    size = bytes_.size();
    return 0;
  }
  int Truncate(platform::FileHandle, std::uint64_t) override { return EBADF; }
  int Close(platform::FileHandle) override { return 0; }
  int ListDirectory(const std::string&, std::vector<std::string>& names) override {
    names.clear();
    return 0;
  }
  int Identify(platform::FileHandle, platform::FileIdentity& identity) override {
    identity = {};
    return 0;
  }
  int Rename(const std::string&, const std::string&) override { return EACCES; }
  int Remove(const std::string&) override { return EACCES; }

 private:
  const std::string bytes_;
  const bool positional_;
  std::size_t at_ = 0;
};

struct ReadOutcome {
  std::string text;
  bool eof = false;
  FileResult result = resOk;
  int hostError = 0;
  std::string after;  // what the character form reads on with, up to 3 characters
  bool operator==(const ReadOutcome&) const = default;
};

ReadOutcome ReadAll(const std::string& bytes, std::size_t piece, PartRunner* parts,
                    bool positional, int failRead) {
  PositionalHost host(bytes, positional);
  // The nth read of either kind fails.
  testing::FaultyHostFiles faulty(host, testing::FaultyHostFiles::kRead, failRead, false);
  testing::ScopedHost scoped(faulty);
  FileRec f;
  FileLookup(f, "DK:IN.OBJ", false);
  ReadOutcome outcome;
  while (!f.eof) {
    std::string chars(piece, '\0');
    chars.resize(FileReadChars(f, chars.data(), chars.size(), parts));
    outcome.text += chars;
  }
  outcome.eof = f.eof;
  outcome.result = f.result;
  outcome.hostError = f.hostError;
  for (int i = 0; i < 3; ++i) {
    char ch = '\0';
    FileReadChar(f, ch);
    outcome.after += ch;
  }
  FileClose(f);
  return outcome;
}

TEST(DiskTextParts, ReadingInPartsGivesWhatReadingInOrderGives) {
  // Pieces of sizes that the run asks for too; the cases aim at the cuts
  // between the parts of the first one.
  constexpr std::size_t kPiece = std::size_t{4} << 20;
  BackwardsParts backwards;
  WorkerPool pool(3);
  PartThreads threads(pool, 3);
  // The first piece's parts start at these bytes.
  const std::size_t wanted = kPiece - kLead;
  const auto cut = [&](std::size_t j) { return wanted / 4 * j; };
  struct Case {
    std::string name;
    std::string bytes;
  };
  std::vector<Case> cases;
  const std::size_t size = std::size_t{9} << 20;
  cases.push_back({"lines", DiskText(size, 11)});
  cases.push_back({"ending inside a part", DiskText(kPiece + 300000, 12)});
  cases.push_back({"an end mark in the third part", DiskText(size, 13, cut(2) + 5000)});
  cases.push_back({"an end mark at a part's first byte", DiskText(size, 14, cut(1))});
  cases.push_back({"an end mark at a part's last byte", DiskText(size, 15, cut(2) - 1)});
  const std::string base = DiskText(size, 16);
  for (const char* around : {"\r\n", "\rA", "\n\r", "\r\r"}) {
    cases.push_back({std::string("at the cuts: ") + (around[1] == '\n' ? "CR LF" : "CR"),
                     AtCuts(base, {cut(1), cut(2), cut(3)}, around)});
    cases.push_back({std::string("at the stretch edges: ") + (around[1] == '\n' ? "CR LF" : "CR"),
                     AtCuts(base, StretchEdges({cut(0), cut(1), cut(2), cut(3)}, wanted), around)});
  }
  cases.push_back(
      {"an end mark at a stretch's first byte", DiskText(size, 18, cut(1) + kDecodeStretch)});
  cases.push_back(
      {"ending just past a stretch's first byte", DiskText(cut(3) + kDecodeStretch + 100, 19)});
  std::string lastCr = DiskText(size, 17);
  lastCr[wanted - 1] = '\r';  // the piece's last byte
  cases.push_back({"a CR at the piece's end", lastCr});
  cases.push_back({"line ends alone", LineEndsAlone(size)});
  PartRunner* const runners[] = {&backwards, &threads};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t piece : {kPiece, std::size_t{1} << 20}) {
      const ReadOutcome inOrder = ReadAll(c.bytes, piece, nullptr, false, 0);
      for (PartRunner* runner : runners) {
        EXPECT_TRUE(ReadAll(c.bytes, piece, runner, true, 0) == inOrder) << "pieces of " << piece;
        // A read that fails, whichever part's: the text ends before the
        // piece that failed, as a failed read ends it. An end mark may come
        // before the read that would fail.
        for (const int failRead : {2, 5}) {
          const ReadOutcome failed = ReadAll(c.bytes, piece, runner, true, failRead);
          if (failed.hostError == 0) {
            EXPECT_TRUE(failed == inOrder) << failRead;
            continue;
          }
          EXPECT_EQ(failed.hostError, EIO) << failRead;
          EXPECT_TRUE(failed.eof);
          EXPECT_LT(failed.text.size(), inOrder.text.size());
          EXPECT_TRUE(inOrder.text.compare(0, failed.text.size(), failed.text) == 0) << failRead;
        }
      }
    }
  }
}

TEST(PartThreads, EveryPartRunsOnce) {
  for (const int helpers : {0, 1, 5}) {
    WorkerPool pool(helpers);
    PartThreads threads(pool, helpers);
    EXPECT_EQ(threads.Width(), static_cast<std::size_t>(helpers) + 1);
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{40}}) {
      std::vector<int> runs(count, 0);
      threads.RunParts(count, [&](std::size_t i) { ++runs[i]; });
      EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), static_cast<long>(count));
    }
  }
}

}  // namespace
}  // namespace ostrel
