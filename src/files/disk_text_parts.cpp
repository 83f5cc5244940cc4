#include "files/disk_text_parts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "text/line_end.h"

namespace ostrel {
namespace {

// Below this a part costs more to hand to a thread than it takes to do.
constexpr std::size_t kLeastPart = std::size_t{256} << 10;

// Even cuts of `span` bytes into as many parts as `runner` does at once,
// each of kLeastPart or more; one part when there is too little. The last
// entry is the end.
std::vector<std::size_t> Cuts(std::size_t span, const PartRunner& runner) {
  const std::size_t count = std::max<std::size_t>(1, std::min(runner.Width(), span / kLeastPart));
  std::vector<std::size_t> from(count + 1);
  for (std::size_t j = 0; j < count; ++j) from[j] = span / count * j;
  from[count] = span;
  return from;
}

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

InPlaceText ApplyDiskTextInParts(char* text, std::size_t start, std::size_t size, bool more,
                                 PartRunner& runner) {
  if (Cuts(size, runner).size() < 3) return ApplyDiskTextInPlace(text, start, size, more);
  // The decoding stops at the first end mark: only what is before it is
  // shared out, and a CR just before it waits for nothing.
  const char* const bytes = text + start;
  if (const void* mark = std::memchr(bytes, kEndMark, size)) {
    size = static_cast<std::size_t>(static_cast<const char*>(mark) - bytes);
    more = false;
  }
  const std::vector<std::size_t> from = Cuts(size, runner);
  const std::size_t count = from.size() - 1;
  if (count < 2) return ApplyDiskTextInPlace(text, start, size, more);
  // A part that starts with the LF of a CR LF skips it: the part before
  // decodes the CR at its end into the line end. Seen before any part is
  // decoded over the byte before it.
  std::vector<std::size_t> skipped(count, 0);
  for (std::size_t j = 1; j < count; ++j) {
    skipped[j] = bytes[from[j]] == kLineFeed && bytes[from[j] - 1] == kCarriageReturn ? 1 : 0;
  }
  std::vector<InPlaceText> decoded(count);
  runner.RunParts(count, [&](std::size_t j) {
    // A CR at a part's end is a lone one, unless the next part skips its
    // LF; only the last part's last byte may wait for more.
    const std::size_t first = from[j] + skipped[j];
    const bool goesOn = j + 1 == count && more;
    decoded[j] = j == 0 ? ApplyDiskTextInPlace(text, start, from[1], goesOn)
                        : ApplyDiskTextInPlace(text + start + first, 0, from[j + 1] - first, goesOn);
  });
  std::vector<PartChars> parts(count);
  for (std::size_t j = 0; j < count; ++j) {
    parts[j] = {j == 0 ? 0 : start + from[j] + skipped[j], decoded[j].produced};
  }
  const std::size_t produced = CloseUp(text, parts, runner);
  // Every part is taken whole but maybe the last, which stops before a CR
  // that waits for more.
  const std::size_t last = count - 1;
  return {from[last] + skipped[last] + decoded[last].consumed, produced};
}

namespace {

// One part of a piece read at positions: how reading it went, and what its
// bytes became.
struct Part {
  int error = 0;
  std::size_t got = 0;
  std::size_t skipped = 0;  // an LF that ends the CR LF of the part before
  InPlaceText text;         // counted from after what was skipped
};

// Reads part j of the parts that start at `from` (offsets from chars +
// lead) and decodes its bytes into characters at the front of its own
// place, part 0's at the front of `chars`: a stretch at a time, each
// decoded while it is in the cache. What follows an end mark is read, but
// not decoded.
void ReadPart(Part& part, std::size_t j, std::size_t count, char* chars, std::size_t lead,
              const std::vector<std::size_t>& from, platform::HostFiles& host,
              platform::FileHandle handle, std::uint64_t position) {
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
    if (length - part.got - stretch < kDecodeStretch / 4) stretch = length - part.got;
    std::size_t got = 0;
    part.error = host.ReadAt(handle, position + from[j] + part.got, own + part.got, stretch, got);
    if (part.error != 0) return;
    const bool first = part.got == 0;
    part.got += got;
    if (first && j > 0 && got > 0 && own[0] == kLineFeed) {
      // The part before decodes a CR at its end into a line end on its own.
      char before = '\0';
      std::size_t one = 0;
      part.error = host.ReadAt(handle, position + from[j] - 1, &before, 1, one);
      if (part.error != 0) return;
      if (before == kCarriageReturn) part.skipped = taken = 1;
    }
    const bool ended = part.got == length || got < stretch;
    if (!stopped) {
      // A CR at a part's end is a lone one, unless the next part skips its
      // LF; only the piece's last byte may wait for more. Inside the part
      // the next stretch decides.
      const bool goesOn = !ended || (j + 1 == count && part.got == length);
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

}  // namespace

PieceRead ReadDiskTextInParts(platform::HostFiles& host, platform::FileHandle handle,
                                 std::uint64_t position, char* chars, std::size_t lead,
                                 std::size_t wanted, PartRunner& runner) {
  const std::vector<std::size_t> from = Cuts(wanted, runner);
  const std::size_t count = from.size() - 1;
  std::vector<Part> parts(count);
  runner.RunParts(count, [&](std::size_t j) {
    ReadPart(parts[j], j, count, chars, lead, from, host, handle, position);
  });
  PieceRead piece;
  // The bytes run up to the first part that came short, the end of the
  // file; a failure up to there fails the piece, as it fails one read.
  std::size_t partsGot = 0;
  for (std::size_t j = 0; j < count; ++j) {
    if (parts[j].error != 0) return {parts[j].error, 0, {}};
    piece.read = from[j] + parts[j].got;
    partsGot = j + 1;
    if (parts[j].got < from[j + 1] - from[j]) break;
  }
  // The characters up to the first part that stopped before its end: at
  // an end mark, or at a CR at the piece's end that waits for the byte
  // after it.
  std::vector<PartChars> used;
  for (std::size_t j = 0; j < partsGot; ++j) {
    const Part& part = parts[j];
    used.push_back({j == 0 ? 0 : lead + from[j], part.text.produced});
    const std::size_t taken = part.skipped + part.text.consumed;
    piece.text.consumed = from[j] + taken;
    if (taken < part.got) break;
  }
  piece.text.produced = CloseUp(chars, used, runner);
  if (const int error = host.Seek(handle, position + piece.read)) return {error, 0, {}};
  return piece;
}

}  // namespace ostrel
