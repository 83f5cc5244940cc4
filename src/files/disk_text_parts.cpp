#include "files/disk_text_parts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace ostrel {
namespace {

// Below this a part costs more to hand to a thread than it takes to do.
constexpr std::size_t kLeastPart = std::size_t{256} << 10;
// The bytes after an end mark that the reading keeps in its block.
constexpr std::size_t kKeptAfterEndMark = BlockSize;

// One part of a piece: how getting its bytes went, and its first and last
// bytes as they came from the file.
struct Part {
  int error = 0;
  std::size_t got = 0;
  std::size_t skipped = 0;  // an LF that ends the CR LF of the part before
  InPlaceText text;         // counted from after what was skipped
  std::array<char, kKeptAfterEndMark> head{};
  std::array<char, BlockSize> tail{};
  std::size_t tailSize = 0;
};

// Where a part's bytes come from: read from the file at their position, or
// there already. Called from the parts' threads, each for its own bytes.
class PartBytes {
 public:
  virtual ~PartBytes() = default;
  // Puts the bytes at `offset` of the piece into own[0, length), all of
  // them or up to the end of the file.
  virtual int Get(std::size_t offset, char* own, std::size_t length, std::size_t& got) = 0;
  // The byte before `offset`, as it was before any part was decoded.
  virtual int ByteBefore(std::size_t offset, char& byte) = 0;
};

class BytesAtPositions final : public PartBytes {
 public:
  BytesAtPositions(platform::HostFiles& host, platform::FileHandle handle, std::uint64_t position)
      : host_(host), handle_(handle), position_(position) {}
  int Get(std::size_t offset, char* own, std::size_t length, std::size_t& got) override {
    return host_.ReadAt(handle_, position_ + offset, own, length, got);
  }
  int ByteBefore(std::size_t offset, char& byte) override {
    std::size_t one = 0;
    const int error = host_.ReadAt(handle_, position_ + offset - 1, &byte, 1, one);
    if (one == 0) byte = '\0';
    return error;
  }

 private:
  platform::HostFiles& host_;
  const platform::FileHandle handle_;
  const std::uint64_t position_;
};

// The bytes read already; the byte before each part is kept before the
// part before it decodes its own.
class BytesInMemory final : public PartBytes {
 public:
  BytesInMemory(const char* bytes, const std::vector<std::size_t>& from) {
    for (std::size_t j = 1; j + 1 < from.size(); ++j) before_.emplace_back(from[j], bytes[from[j] - 1]);
  }
  int Get(std::size_t, char*, std::size_t length, std::size_t& got) override {
    got = length;
    return 0;
  }
  int ByteBefore(std::size_t offset, char& byte) override {
    for (const auto& [at, kept] : before_) {
      if (at == offset) byte = kept;
    }
    return 0;
  }

 private:
  std::vector<std::pair<std::size_t, char>> before_;
};

// Where each part's characters stand, at the start of its own bytes, and
// how many there are; part 0's stand at the front already.
struct PartChars {
  std::size_t at = 0;
  std::size_t size = 0;
};

// Moves each part's characters to follow those of the parts before it, at
// the front of `chars`, side by side. Part j's place ends before part j+1's
// characters start, as characters are never more than their bytes; it may
// begin over the end of part j-1's characters, and that first stretch is
// kept aside and put in place once every part has moved the rest. Returns
// the characters in all.
std::size_t CloseUp(char* chars, const std::vector<PartChars>& parts, PartRunner& runner) {
  std::vector<std::size_t> place(parts.size());
  for (std::size_t j = 1; j < parts.size(); ++j) place[j] = place[j - 1] + parts[j - 1].size;
  // Made here, as the parts may not throw.
  std::vector<std::vector<char>> aside(parts.size());
  for (std::size_t j = 2; j < parts.size(); ++j) {
    const std::size_t previousEnd = parts[j - 1].at + parts[j - 1].size;
    aside[j].resize(std::min(parts[j].size, previousEnd - std::min(previousEnd, place[j])));
  }
  runner.RunParts(parts.size(), [&](std::size_t j) {
    if (j == 0) return;
    const std::size_t over = aside[j].size();
    if (over > 0) std::memcpy(aside[j].data(), chars + parts[j].at, over);
    std::memmove(chars + place[j] + over, chars + parts[j].at + over, parts[j].size - over);
  });
  runner.RunParts(parts.size(), [&](std::size_t j) {
    if (!aside[j].empty()) std::memcpy(chars + place[j], aside[j].data(), aside[j].size());
  });
  return place.back() + parts.back().size;
}

// Gets part j of the parts that start at `from` (offsets from chars +
// lead) and decodes its bytes into characters at the front of its own
// place, part 0's at the front of `chars`: a stretch at a time, each
// decoded while it is in the cache. Its first and last bytes are kept as
// they came. What follows an end mark is read, but not decoded.
void TurnPart(Part& part, std::size_t j, std::size_t count, char* chars, std::size_t lead,
              const std::vector<std::size_t>& from, bool more, PartBytes& source) {
  const std::size_t length = from[j + 1] - from[j];
  char* const own = chars + lead + from[j];
  // The part's byte i stands at to[offset + i], and its characters go to
  // the front of `to`.
  char* const to = j == 0 ? chars : own;
  const std::size_t offset = j == 0 ? lead : 0;
  std::size_t taken = 0;  // bytes decoded, or skipped
  bool stopped = false;   // at an end mark
  while (part.got < length) {
    std::size_t stretch = std::min(kDecodeStretch, length - part.got);
    if (length - part.got - stretch < BlockSize) stretch = length - part.got;
    std::size_t got = 0;
    part.error = source.Get(from[j] + part.got, own + part.got, stretch, got);
    if (part.error != 0) return;
    const bool first = part.got == 0;
    part.got += got;
    if (first) std::memcpy(part.head.data(), own, std::min(got, part.head.size()));
    // The last bytes of the part so far, before any are decoded over.
    const std::size_t fresh = std::min(got, part.tail.size());
    const std::size_t kept = std::min(part.tailSize, part.tail.size() - fresh);
    std::memmove(part.tail.data(), part.tail.data() + part.tailSize - kept, kept);
    std::memcpy(part.tail.data() + kept, own + part.got - fresh, fresh);
    part.tailSize = kept + fresh;
    if (first && j > 0 && got > 0 && own[0] == kLineFeed) {
      // The part before decodes a CR at its end into a line end on its own.
      char before = '\0';
      part.error = source.ByteBefore(from[j], before);
      if (part.error != 0) return;
      if (before == kCarriageReturn) part.skipped = taken = 1;
    }
    const bool ended = part.got == length || got < stretch;
    if (!stopped) {
      // A CR at a part's end is a lone one, unless the next part skips its
      // LF; only the piece's last byte may wait for more. Inside the part
      // the next stretch decides.
      const bool goesOn = ended ? more && j + 1 == count && part.got == length : true;
      const std::size_t produced = part.text.produced;
      const InPlaceText decoded =
          ApplyDiskTextInPlace(to + produced, offset + taken - produced, part.got - taken, goesOn);
      taken += decoded.consumed;
      part.text.produced += decoded.produced;
      stopped = taken < part.got && own[taken] == kEndMark;
    }
    if (ended) break;
  }
  part.text.consumed = taken - part.skipped;
}

// Gets the bytes of the parts that start at `from` (offsets from
// chars + lead, the last one the end), each part's bytes read and decoded
// into characters by one of `runner`'s threads, and closes the characters
// up at the front of `chars`. With `more`, the file may go on after them
// when all of them come.
StraightPiece TurnInParts(char* chars, std::size_t lead, const std::vector<std::size_t>& from,
                          bool more, PartRunner& runner, PartBytes& source) {
  char* const bytes = chars + lead;
  const std::size_t count = from.size() - 1;
  std::vector<Part> parts(count);
  runner.RunParts(count, [&](std::size_t j) {
    TurnPart(parts[j], j, count, chars, lead, from, more, source);
  });
  StraightPiece piece;
  // The bytes got run up to the first part that came short, the end of the
  // file; a failure up to there fails the piece, as it fails one read.
  std::size_t partsGot = 0;
  for (std::size_t j = 0; j < count; ++j) {
    if (parts[j].error != 0) {
      piece.error = parts[j].error;
      return piece;
    }
    piece.read = from[j] + parts[j].got;
    partsGot = j + 1;
    if (parts[j].got < from[j + 1] - from[j]) break;
  }
  piece.more = more && piece.read == from[count];
  // The last bytes read, from the tails of the last parts.
  piece.lastSize = std::min(piece.read, BlockSize);
  for (std::size_t j = partsGot, need = piece.lastSize; need > 0 && j-- > 0;) {
    const std::size_t take = std::min(need, parts[j].tailSize);
    std::memcpy(piece.last.data() + need - take, parts[j].tail.data() + parts[j].tailSize - take, take);
    need -= take;
  }
  std::vector<PartChars> used;
  for (std::size_t j = 0; j < partsGot; ++j) {
    const Part& part = parts[j];
    used.push_back({j == 0 ? 0 : lead + from[j], part.text.produced});
    const std::size_t taken = part.skipped + part.text.consumed;
    piece.text.consumed = from[j] + taken;
    if (taken == part.got) continue;
    // Stopped before its end: at an end mark, or at a CR at the piece's end
    // that waits for the byte after it.
    const std::size_t stop = from[j] + taken;
    piece.endMark = bytes[stop] == kEndMark;
    if (piece.endMark) {
      piece.fromEndMarkSize = std::min(piece.read - stop, BlockSize);
      const std::size_t own = std::min(piece.fromEndMarkSize, from[j] + part.got - stop);
      std::memcpy(piece.fromEndMark.data(), bytes + stop, own);
      if (own < piece.fromEndMarkSize) {
        std::memcpy(piece.fromEndMark.data() + own, parts[j + 1].head.data(), piece.fromEndMarkSize - own);
      }
    }
    break;
  }
  piece.text.produced = CloseUp(chars, used, runner);
  return piece;
}

// Even cuts of `span` bytes into as many parts as `runner` does at once,
// each of kLeastPart or more; one part when there is too little.
std::vector<std::size_t> Cuts(std::size_t span, const PartRunner& runner) {
  const std::size_t count = std::max<std::size_t>(1, std::min(runner.Width(), span / kLeastPart));
  std::vector<std::size_t> from(count + 1);
  for (std::size_t j = 0; j < count; ++j) from[j] = span / count * j;
  from[count] = span;
  return from;
}

}  // namespace

StraightPiece ReadDiskTextInParts(platform::HostFiles& host, platform::FileHandle handle,
                                  std::uint64_t position, char* chars, std::size_t lead,
                                  std::size_t wanted, PartRunner& runner) {
  BytesAtPositions source(host, handle, position);
  StraightPiece piece = TurnInParts(chars, lead, Cuts(wanted, runner), true, runner, source);
  if (piece.error != 0) return piece;
  if (const int error = host.Seek(handle, position + piece.read)) {
    piece = StraightPiece{};
    piece.error = error;
  }
  return piece;
}

InPlaceText ApplyDiskTextInParts(char* text, std::size_t start, std::size_t size, bool more,
                                 PartRunner& runner) {
  const std::vector<std::size_t> from = Cuts(size, runner);
  if (from.size() < 3) return ApplyDiskTextInPlace(text, start, size, more);
  BytesInMemory source(text + start, from);
  const StraightPiece piece = TurnInParts(text, start, from, more, runner, source);
  // The bytes after an end mark, as they were read.
  if (piece.endMark) {
    std::memcpy(text + start + piece.text.consumed, piece.fromEndMark.data(), piece.fromEndMarkSize);
  }
  return piece.text;
}

}  // namespace ostrel
