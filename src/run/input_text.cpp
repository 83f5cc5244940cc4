#include "run/input_text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "conversion/record_rewriting.h"
#include "interfaces/text_piece.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

// A text whose size the host could not tell grows by half, and by a MiB
// at least, so that a pipe's text is not copied once for each piece.
constexpr std::size_t kMinGrowth = std::size_t{1} << 20;
// The least a shared piece is worth waking the helpers for: four parts
// of kTextPieceSize.
constexpr std::size_t kLeastSharedPiece = 4 * kTextPieceSize;

}  // namespace

bool InputText::Reserve(std::size_t capacity, WorkerPool* pool, int helpers,
                        std::span<char> after) {
  preFaulting_.reset();  // before the memory goes
  try {
    LargeChars larger = AllocateLargeChars(capacity);
    if (length_ > 0) std::memcpy(larger.get(), chars_.get(), length_);
    chars_ = std::move(larger);
    capacity_ = capacity;
    preFaultPool_ = pool;
    preFaultHelpers_ = pool != nullptr ? helpers : 0;
    preFaultAfter_ = after;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool InputText::ReadFrom(CharStreams& streams, PartRunner& parts, CheckingThreads& checking,
                         std::vector<Warning>& warnings) {
  const bool sharing = parts.Width() > 1;
  for (;;) {
    if (length_ == capacity_) {
      // The text is about to move, so the threads must let go of it.
      if (checking.Threaded()) {
        for (Warning& warning : checking.Stop()) warnings.push_back(std::move(warning));
      }
      if (!Reserve(capacity_ + std::max(capacity_ / 2, kMinGrowth))) return false;
    }
    char* const to = chars_.get() + length_;
    // Toward the end the shared pieces shrink to a MiB, so that the check
    // has little of the last one left to follow when the reading ends.
    // The first is a MiB, so that an input refused at its first lines is
    // not read much further.
    const std::size_t left = capacity_ - length_;
    const std::size_t piece =
        sharing ? (length_ == 0 ? kLeastSharedPiece
                                : std::clamp(left / 4, kLeastSharedPiece, kSharedReadPieceSize))
                : kTextPieceSize;
    const std::size_t room = std::min(piece, left);
    const std::size_t from = length_;
    length_ += streams.ReadCharsSharing(to, room, parts);
    checking.Advance(View());
    if (!streams.ioOk() || checking.Refused() || UnendedLineRefused(from)) {
      preFaulting_.reset();
      return true;
    }
    if (preFaultHelpers_ > 0) StartPreFaulting();
  }
}

void InputText::StartPreFaulting() {
  try {
    preFaulting_ = std::make_unique<PreFaulting>(
        std::vector<std::span<char>>{{chars_.get() + length_, capacity_ - length_},
                                     preFaultAfter_},
        *preFaultPool_, preFaultHelpers_);
  } catch (const std::bad_alloc&) {
    // The reading then faults its pages in itself.
  }
  preFaultHelpers_ = 0;
}

bool InputText::UnendedLineRefused(std::size_t from) {
  const std::size_t lastEnd = View().substr(from).rfind(kEolChar);
  if (lastEnd != std::string_view::npos) unendedLine_ = from + lastEnd + 1;
  return HoldsRefusedByte(View().substr(std::max(from, unendedLine_)));
}

}  // namespace ostrel
