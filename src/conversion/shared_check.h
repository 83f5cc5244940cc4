// The check pass over a whole text in shares: the shares are surveyed side
// by side, and the checker takes them in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "conversion/address_space.h"
#include "conversion/record_rewriting.h"
#include "interfaces/error.h"

namespace ostrel {

// Parts of work that do not depend on one another, done side by side.
class PartRunner {
 public:
  virtual ~PartRunner() = default;
  // How many parts it does at once, the calling thread's among them.
  virtual std::size_t Width() const = 0;
  // part(i) for each i below `count`, in any order, on any of its threads;
  // parts must not throw.
  virtual void RunParts(std::size_t count, const std::function<void(std::size_t)>& part) = 0;
};

// A share of lines that are all data records and base records (types 02
// and 04), each alone on its line and right, short enough for every width,
// in address order and inside its 64 KiB window. The base before the share
// is not known when it is surveyed: the data records before its first base
// record are measured by their offsets.
struct PlainDataRun {
  // [first, end) of the data, end plus 1 when the last has none; none while
  // end is 0.
  struct Span {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
  };
  std::size_t lines = 0;
  std::size_t dataRecords = 0;
  Span underBaseBefore;  // offsets of the data records before a base record
  Span underOwnBases;    // addresses of those after it
  std::optional<AddressBase> lastBase;
};

// Hands the lines of `text`, a file's bytes, from where `checker` stands
// to it in shares of about `shareSize` bytes, in order; with helpers,
// `parts` survey them side by side first, and a plain share is taken
// whole. Returns where the text ends: at its first 0x1A, or, for a 0x00 or
// 0x1E on a line still unended, at its share's end or a 0x1A there (a file
// of zeros is not read on), or at its end.
std::size_t CheckInShares(std::string_view text, RecordChecker& checker, PartRunner& parts,
                          std::size_t shareSize, const std::function<void(const Warning&)>& warn);

}  // namespace ostrel
