// When a large output's blocks are preallocated ahead of its writes: only
// the decisions, which the POSIX host files carry out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel::platform {

// From 1 MiB on, a file is preallocated for as much again as it holds, up
// to 64 MiB: the file system finds the blocks for many writes in one call,
// and a 50 MB output was written in a tenth less time.
inline constexpr std::uint64_t kLeastFileToPreallocate = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kMostPreallocatedAhead = std::uint64_t{64} << 20;

struct PreallocatedRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // 0: nothing to preallocate
};

class Preallocation {
 public:
  // Once the system refused, it is not asked again.
  bool Refused() const { return refused_; }
  // Nothing while the file stays small or the bytes fit in what was
  // preallocated before.
  PreallocatedRange Before(std::uint64_t position, std::size_t size) const;
  void Granted(const PreallocatedRange& range) { end_ = range.offset + range.length; }
  void Refuse() { refused_ = true; }
  // The close then gives back the blocks past the last byte (a refusal may
  // have preallocated some).
  bool MayHoldBlocksPastEnd() const { return end_ > 0 || refused_; }

 private:
  std::uint64_t end_ = 0;
  bool refused_ = false;
};

}  // namespace ostrel::platform
