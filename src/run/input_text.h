// The read stage: the whole input as one read-only view of its bytes, as
// the file holds them, up to its first end mark.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "conversion/record_rewriting.h"
#include "interfaces/char_streams.h"
#include "interfaces/error.h"
#include "platform/mapped_input.h"

namespace ostrel {

class InputText {
 public:
  // A regular file is mapped; any other input (a pipe, a FIFO, a device, a
  // host that maps nothing) is read into one buffer that grows. While an
  // input that tells no size is read, `checker` follows the lines that came
  // in, and the reading stops early once the text holds what refuses the
  // input: the rest cannot change the verdict, and an endless input such
  // as /dev/zero would otherwise take all the memory. The warnings the checker found go to `warnings`. False
  // when no memory could be had for the buffer.
  bool ReadFrom(CharStreams& streams, std::size_t inputSize, RecordChecker& checker,
                std::vector<Warning>& warnings);

  // The input's bytes up to its first end mark (0x1A), or all of them;
  // those of a mapped file all of them, until the check found its end.
  std::string_view View() const { return view_; }
  // The text ends at `end`: at an end mark, or after a byte that refuses it.
  void EndAt(std::size_t end);
  // Set when an end mark ended the text before the input's end.
  const std::optional<EndMarkStop>& EndMark() const { return endMark_; }
  // The mapped file got shorter while it was read: its view is not what
  // the file held, and the run fails.
  bool GotShorter() const { return mapped_.GotShorter(); }
  // What the growing buffer held at most, for the message when it failed.
  std::size_t Capacity() const { return capacity_; }

 private:
  // Ends the view at the first end mark at or after `from`; true when one is there.
  bool EndAtMark(std::size_t from, std::size_t inputSize, std::size_t bytesHad);

  platform::MappedInput mapped_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t inputSize_ = 0;
  std::string_view view_;
  std::optional<EndMarkStop> endMark_;
};

}  // namespace ostrel
