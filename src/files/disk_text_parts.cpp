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

// One part of a piece that ReadDiskTextInParts reads: how its reading
// went, and its first and last bytes as they came from the file.
struct ReadPart {
  int error = 0;
  std::size_t got = 0;
  std::size_t skipped = 0;  // an LF that ends the CR LF of the part before
  InPlaceText text;         // counted from after what was skipped
  std::array<char, kKeptAfterEndMark> head{};
  std::array<char, BlockSize> tail{};
  std::size_t tailSize = 0;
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

}  // namespace

StraightPiece ReadDiskTextInParts(platform::HostFiles& host, platform::FileHandle handle,
                                  std::uint64_t position, char* chars, std::size_t lead,
                                  std::size_t wanted, PartRunner& runner) {
  char* const bytes = chars + lead;
  const std::size_t count = std::max<std::size_t>(1, std::min(runner.Width(), wanted / kLeastPart));
  std::vector<std::size_t> from(count + 1);
  for (std::size_t j = 0; j < count; ++j) from[j] = wanted / count * j;
  from[count] = wanted;
  std::vector<ReadPart> parts(count);
  runner.RunParts(count, [&](std::size_t j) {
    ReadPart& part = parts[j];
    const std::size_t length = from[j + 1] - from[j];
    char* const own = bytes + from[j];
    part.error = host.ReadAt(handle, position + from[j], own, length, part.got);
    if (part.error != 0) return;
    std::memcpy(part.head.data(), own, std::min(part.got, part.head.size()));
    part.tailSize = std::min(part.got, part.tail.size());
    std::memcpy(part.tail.data(), own + part.got - part.tailSize, part.tailSize);
    if (j > 0 && part.got > 0 && own[0] == kLineFeed) {
      // The part before turns a CR at its end into a line end on its own.
      char before = '\0';
      std::size_t one = 0;
      part.error = host.ReadAt(handle, position + from[j] - 1, &before, 1, one);
      if (part.error != 0) return;
      if (one == 1 && before == kCarriageReturn) part.skipped = 1;
    }
    // A CR at a part's end is a lone one, unless the next part skips its
    // LF; only the piece's last byte may wait for more.
    const bool more = j + 1 == count && part.got == length;
    part.text = j == 0 ? ApplyDiskTextInPlace(chars, lead, part.got, more)
                       : ApplyDiskTextInPlace(own, part.skipped, part.got - part.skipped, more);
  });
  StraightPiece piece;
  // The bytes read run up to the first part that came short, the end of the
  // file; a failure up to there fails the piece, as it fails one read.
  std::size_t partsRead = 0;
  for (std::size_t j = 0; j < count; ++j) {
    if (parts[j].error != 0) {
      piece.error = parts[j].error;
      return piece;
    }
    piece.read = from[j] + parts[j].got;
    partsRead = j + 1;
    if (parts[j].got < from[j + 1] - from[j]) break;
  }
  piece.more = piece.read == wanted;
  // The last bytes read, from the tails of the last parts.
  piece.lastSize = std::min(piece.read, BlockSize);
  for (std::size_t j = partsRead, need = piece.lastSize; need > 0 && j-- > 0;) {
    const std::size_t take = std::min(need, parts[j].tailSize);
    std::memcpy(piece.last.data() + need - take, parts[j].tail.data() + parts[j].tailSize - take, take);
    need -= take;
  }
  std::vector<PartChars> used;
  for (std::size_t j = 0; j < partsRead; ++j) {
    const ReadPart& part = parts[j];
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
  if (const int error = host.Seek(handle, position + piece.read)) {
    piece = StraightPiece{};
    piece.error = error;
  }
  return piece;
}

InPlaceText ApplyDiskTextInParts(char* text, std::size_t start, std::size_t size, bool more,
                                 PartRunner& runner) {
  const std::size_t count = std::min(runner.Width(), size / kLeastPart);
  if (count < 2) return ApplyDiskTextInPlace(text, start, size, more);
  // Where each part's bytes start; a CR LF stays in one part, so a CR at a
  // part's end is a lone one, as the byte after it shows.
  std::vector<std::size_t> from(count + 1);
  from[0] = start;
  from[count] = start + size;
  for (std::size_t j = 1; j < count; ++j) {
    std::size_t at = start + size / count * j;
    if (text[at - 1] == kCarriageReturn && text[at] == kLineFeed) ++at;
    from[j] = at;
  }
  // A part's first bytes, which its own turning overwrites: they are put
  // back when an end mark in the part before leaves them unread.
  std::vector<std::array<char, kKeptAfterEndMark>> heads(count);
  for (std::size_t j = 1; j < count; ++j) {
    std::memcpy(heads[j].data(), text + from[j], std::min(kKeptAfterEndMark, from[j + 1] - from[j]));
  }
  std::vector<InPlaceText> parts(count);
  runner.RunParts(count, [&](std::size_t j) {
    const bool last = j + 1 == count;
    parts[j] = j == 0 ? ApplyDiskTextInPlace(text, start, from[1] - start, false)
                      : ApplyDiskTextInPlace(text + from[j], 0, from[j + 1] - from[j], last && more);
  });
  InPlaceText whole;
  std::vector<PartChars> used;
  for (std::size_t j = 0; j < count; ++j) {
    used.push_back({j == 0 ? 0 : from[j], parts[j].produced});
    whole.consumed = from[j] - start + parts[j].consumed;
    if (parts[j].consumed == from[j + 1] - from[j]) continue;
    // An end mark, or a CR that waits for the byte after the piece: the
    // parts after it are not taken, and the bytes after an end mark are
    // put back as they were read.
    if (j + 1 < count) {
      const std::size_t stop = from[j] + parts[j].consumed;
      const std::size_t keptEnd = std::min(stop + kKeptAfterEndMark, from[count]);
      if (keptEnd > from[j + 1]) {
        std::memcpy(text + from[j + 1], heads[j + 1].data(), keptEnd - from[j + 1]);
      }
    }
    break;
  }
  whole.produced = CloseUp(text, used, runner);
  return whole;
}

}  // namespace ostrel
