#include "run/input_text.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "interfaces/text_piece.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

// A buffer grows by half, and by a MiB at least, so that a pipe's text is
// not copied once for each piece.
constexpr std::size_t kMinGrowth = std::size_t{1} << 20;

}  // namespace

bool InputText::ReadFrom(CharStreams& streams, RecordChecker& checker) {
  inputSize_ = streams.InputSize();
  if (streams.MapInput(mapped_)) {
    // The check finds where its text ends, as it reads the bytes anyway.
    view_ = mapped_.Bytes();
    return true;
  }
  auto hold = [this](const Warning& warning) { warnings_.push_back(warning); };
  // One allocation holds a file of a known size, with a byte to spare to
  // meet its end without growing.
  for (std::size_t wanted = inputSize_ < SIZE_MAX ? inputSize_ + 1 : SIZE_MAX;;) {
    const std::size_t from = view_.size();
    if (from == capacity_) {
      try {
        const std::size_t larger =
            std::max(wanted, capacity_ + std::max(capacity_ / 2, kMinGrowth));
        std::unique_ptr<char[]> grown(new char[larger]);
        if (from > 0) std::memcpy(grown.get(), buffer_.get(), from);
        buffer_ = std::move(grown);
        capacity_ = larger;
      } catch (const std::bad_alloc&) {
        return false;
      }
      wanted = 0;
    }
    const std::size_t room = std::min(kTextPieceSize, capacity_ - from);
    const std::size_t got = streams.ReadBytes(buffer_.get() + from, room);
    view_ = {buffer_.get(), from + got};
    if (EndAtMark(from) || got < room) return true;
    // An input of a known size ends; one without may not.
    if (inputSize_ > 0) continue;
    // A refused byte refuses its line, which may be the one still coming.
    checker.Examine(view_, false, hold);
    if (checker.Faulted() || checker.StopByteAt() != std::string_view::npos) return true;
  }
}

void InputText::EndAt(std::size_t end) {
  if (end >= view_.size()) return;
  if (view_[end] == kEndMark) {
    EndAtMark(end);
  } else {
    view_ = view_.substr(0, end);
  }
}

bool InputText::EndAtMark(std::size_t from) {
  const std::size_t had = view_.size();
  const void* mark = std::memchr(view_.data() + from, kEndMark, view_.size() - from);
  if (mark == nullptr) return false;
  const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(mark) - view_.data());
  view_ = view_.substr(0, at);
  // A regular file's size counts the bytes after the mark; of any other
  // input only what the reading had brought in is known.
  if (at < inputSize_) {
    const std::uint64_t after = inputSize_ - at - 1;
    if (after > 0) endMark_ = EndMarkStop{after};
  } else if (had > at + 1) {
    endMark_ = EndMarkStop{};
  }
  return true;
}

}  // namespace ostrel
