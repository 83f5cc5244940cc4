// The check pass over a whole text in shares: the shares are surveyed side
// by side, and the checker takes them in order.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "conversion/record_rewriting.h"
#include "interfaces/error.h"
#include "interfaces/part_runner.h"

namespace ostrel {

// Cuts the lines of `text` from where `checker` stands into shares of
// about `shareSize` bytes, has `parts` survey them side by side
// (SurveyPlainDataRun), and hands them to `checker` in order: a plain
// share it takes whole, any other it examines line by line, its warnings
// going to `warn` as they are found. A few shares are surveyed at a time,
// so that a text refused early is not surveyed to its end.
//
// `text` holds a file's bytes as they stand. Returns where its text ends:
// at its first 0x1A, or after the share that holds its first 0x00 or 0x1E
// (the check refuses the text at that line or before it, so nothing after
// it need be looked at, and a file of zeros is not read on), or at its
// end. What follows the last share taken is left to the caller's look at
// the complete text, up to that end.
std::size_t CheckInShares(std::string_view text, RecordChecker& checker, PartRunner& parts,
                          std::size_t shareSize, const std::function<void(const Warning&)>& warn);

}  // namespace ostrel
