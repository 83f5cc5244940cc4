// The read stage: the whole input in one buffer, decoded from DOS text as
// it is read, with the check following it.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "interfaces/char_streams.h"
#include "interfaces/error.h"
#include "interfaces/part_runner.h"
#include "run/checking_threads.h"
#include "run/large_chars.h"
#include "run/pre_faulting.h"
#include "run/worker_pool.h"

namespace ostrel {

// The whole input, each line end one EolChar, held once: the converted text
// is written as it is made, never kept.
class InputText {
 public:
  // False when no memory can be had for `capacity` characters. With
  // `helpers` of `pool`, they pre-fault the memory while the reading fills
  // it, and then `after`, which is filled after the reading; they start
  // once the first piece was read and not refused.
  bool Reserve(std::size_t capacity, WorkerPool* pool = nullptr, int helpers = 0,
               std::span<char> after = {});

  // Reads until the end of the input, a piece at a time, and lets `checking`
  // follow, so that it has little left when the reading ends; false when the
  // text outgrew the memory. The reading stops early once the text holds
  // what refuses the input: the rest cannot change the verdict, and an
  // endless input such as /dev/zero would otherwise take all the memory.
  // The warnings that `checking` found before the text had to move are
  // added to `warnings`. With threads in `parts`, they share the decoding
  // of each piece's bytes into characters.
  bool ReadFrom(CharStreams& streams, PartRunner& parts, CheckingThreads& checking,
                std::vector<Warning>& warnings);

  std::size_t Capacity() const { return capacity_; }
  std::string_view View() const { return {chars_.get(), length_}; }

 private:
  void StartPreFaulting();
  // Whether the line still coming in, which no check has seen, holds a
  // byte that refuses it; only what arrived since `from` is searched.
  bool UnendedLineRefused(std::size_t from);

  LargeChars chars_;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
  std::size_t unendedLine_ = 0;  // where the last line, not ended yet, starts
  WorkerPool* preFaultPool_ = nullptr;
  int preFaultHelpers_ = 0;      // to pre-fault with, once the first piece is in
  std::span<char> preFaultAfter_;
  std::unique_ptr<PreFaulting> preFaulting_;  // after chars_: it ends before they go
};

}  // namespace ostrel
