#include "files/disk_text_parts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "files/file_rec.h"

namespace ostrel {
namespace {

// Below this a part costs more to hand to a thread than it takes to do.
constexpr std::size_t kLeastPart = std::size_t{256} << 10;
// The bytes after an end mark that the reading keeps in its block.
constexpr std::size_t kKeptAfterEndMark = BlockSize;

}  // namespace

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
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t length = from[j + 1] - from[j];
    // Each part's characters follow the ones before, which are never
    // more than their bytes: the move is always back, over bytes taken.
    if (j > 0) std::memmove(text + whole.produced, text + from[j], parts[j].produced);
    whole.produced += parts[j].produced;
    whole.consumed = from[j] - start + parts[j].consumed;
    if (parts[j].consumed == length) continue;
    // An end mark, or a CR that waits for the byte after the piece: the
    // parts after it are not taken.
    if (j + 1 < count) {
      const std::size_t stop = from[j] + parts[j].consumed;
      const std::size_t keptEnd = std::min(stop + kKeptAfterEndMark, from[count]);
      if (keptEnd > from[j + 1]) {
        std::memcpy(text + from[j + 1], heads[j + 1].data(), keptEnd - from[j + 1]);
      }
    }
    break;
  }
  return whole;
}

}  // namespace ostrel
