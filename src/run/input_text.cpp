#include "run/input_text.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "interfaces/text_piece.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

// A text whose size the host could not tell grows by half, and by a MiB
// at least, so that a pipe's text is not copied once for each piece.
constexpr std::size_t kMinGrowth = std::size_t{1} << 20;

}  // namespace

bool InputText::ReadFrom(CharStreams& streams, std::size_t inputSize, RecordChecker& checker,
                         std::vector<Warning>& warnings) {
  inputSize_ = inputSize;
  if (streams.MapInput(mapped_)) {
    // The check finds where its text ends, as it reads the bytes anyway.
    view_ = mapped_.Bytes();
    return true;
  }
  auto hold = [&warnings](const Warning& warning) { warnings.push_back(warning); };
  // A file's text is never longer than the file, so one allocation holds
  // it; the one byte to spare lets the end be met without growing. The
  // buffer grows only when the host could not tell the size or the file
  // grew meanwhile.
  std::size_t length = 0;
  for (std::size_t wanted = inputSize < SIZE_MAX ? inputSize + 1 : SIZE_MAX;;) {
    if (length == capacity_) {
      try {
        const std::size_t larger =
            std::max(wanted, capacity_ + std::max(capacity_ / 2, kMinGrowth));
        std::unique_ptr<char[]> grown(new char[larger]);
        if (length > 0) std::memcpy(grown.get(), buffer_.get(), length);
        buffer_ = std::move(grown);
        capacity_ = larger;
      } catch (const std::bad_alloc&) {
        view_ = {buffer_.get(), length};
        return false;
      }
      wanted = 0;
    }
    const std::size_t room = std::min(kTextPieceSize, capacity_ - length);
    const std::size_t got = streams.ReadBytes(buffer_.get() + length, room);
    const std::size_t from = length;
    length += got;
    view_ = {buffer_.get(), length};
    if (EndAtMark(from, inputSize, length)) return true;
    if (got < room) return true;
    // An input of a known size ends; one without may not, and is checked
    // as it comes.
    if (inputSize > 0) continue;
    checker.Examine(view_, false, hold);
    if (checker.Faulted() || UnendedLineRefused(from)) return true;
  }
}

void InputText::EndAt(std::size_t end) {
  if (end >= view_.size()) return;
  if (view_[end] == kEndMark) {
    EndAtMark(end, inputSize_, view_.size());
  } else {
    view_ = view_.substr(0, end);
  }
}

bool InputText::EndAtMark(std::size_t from, std::size_t inputSize, std::size_t bytesHad) {
  const void* mark = std::memchr(view_.data() + from, kEndMark, view_.size() - from);
  if (mark == nullptr) return false;
  const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(mark) - view_.data());
  view_ = view_.substr(0, at);
  // A regular file's size counts the bytes after the mark; the reading of
  // any other input ends at the mark, so only what it had brought in is
  // known of it.
  if (at < inputSize) {
    const std::uint64_t after = inputSize - at - 1;
    if (after > 0) endMark_ = EndMarkStop{after};
  } else if (bytesHad > at + 1) {
    endMark_ = EndMarkStop{};
  }
  return true;
}

bool InputText::UnendedLineRefused(std::size_t from) {
  for (std::size_t at = view_.size(); at > from;) {
    --at;
    if (IsLineEnd(view_[at])) {
      unendedLine_ = at + 1;
      break;
    }
  }
  return HoldsRefusedByte(view_.substr(std::max(from, unendedLine_)));
}

}  // namespace ostrel
