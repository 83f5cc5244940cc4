// The input as one read-only view of its bytes, up to its first end mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "conversion/record_rewriting.h"
#include "interfaces/char_streams.h"
#include "interfaces/error.h"
#include "platform/mapped_input.h"

namespace ostrel {

// The text ended at an end mark (0x1A) that is not the input's last byte.
struct EndMarkStop {
  // How many follow it; not known where the reading ends at the mark.
  std::optional<std::uint64_t> bytesAfter;
};

class InputText {
 public:
  // A regular file is mapped; any other input is read into one buffer that
  // grows. While an input that tells no size comes in, `checker` follows
  // it, and the reading stops once the text holds what refuses the input:
  // so /dev/zero does not take all the memory. False when no memory could
  // be had for the buffer.
  bool ReadFrom(CharStreams& streams, RecordChecker& checker);

  // A mapped file's view holds all its bytes until the check ends it.
  std::string_view View() const { return view_; }
  // The text ends at `end`: at an end mark, or after a byte that refuses it.
  void EndAt(std::size_t end);
  // Set when an end mark ended the text before the input's end.
  const std::optional<EndMarkStop>& EndMark() const { return endMark_; }
  // The mapped file got shorter while it was read, and the run fails.
  bool GotShorter() const { return mapped_.GotShorter(); }
  // What the buffer held at most, for the message when it could not grow.
  std::size_t Capacity() const { return capacity_; }
  // What the checker found while it followed the reading.
  const std::vector<Warning>& Warnings() const { return warnings_; }

 private:
  // Ends the view at the first end mark at or after `from`, if there is one.
  bool EndAtMark(std::size_t from);

  platform::MappedInput mapped_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t inputSize_ = 0;
  std::string_view view_;
  std::optional<EndMarkStop> endMark_;
  std::vector<Warning> warnings_;
};

}  // namespace ostrel
