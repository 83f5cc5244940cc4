// When a large output's blocks are preallocated ahead of its writes. Only
// decisions: the POSIX host files make the calls (fallocate, and the
// ftruncate at the close that gives back what the writes did not fill).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel::platform {

// A file is preallocated for once it reaches this size: as much again as
// it holds, up to kMostPreallocatedAhead. The file system then finds the
// blocks for many writes in one call, and the writes into them are much
// faster: a 780 MB output was written in a sixth less time, a 50 MB one in
// a tenth less. Smaller files gain nothing worth the two calls.
inline constexpr std::uint64_t kLeastFileToPreallocate = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kMostPreallocatedAhead = std::uint64_t{64} << 20;

// Bytes of a file to preallocate, past its end: its size stays that of
// its bytes.
struct PreallocatedRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // 0: nothing to preallocate
};

// One handle's preallocation: how far its file is preallocated, and
// whether the system refused.
class Preallocation {
 public:
  // Once the system refused (a file system that cannot, or a disk without
  // the blocks), it is not asked again: the writes find their own blocks,
  // and a full disk fails them as ever.
  bool Refused() const { return refused_; }
  // What to preallocate before `size` bytes are written at `position`:
  // nothing while the file stays small or the bytes fit in what was
  // preallocated before.
  PreallocatedRange Before(std::uint64_t position, std::size_t size) const;
  // The system preallocated `range`, or refused it.
  void Granted(const PreallocatedRange& range) { end_ = range.offset + range.length; }
  void Refuse() { refused_ = true; }
  // Blocks may be preallocated past the file's last byte: the close gives
  // them back, so that the file takes the blocks of its bytes, as ever.
  // (A refusal may still have preallocated some.)
  bool MayHoldBlocksPastEnd() const { return end_ > 0 || refused_; }

 private:
  std::uint64_t end_ = 0;  // the file is preallocated up to here
  bool refused_ = false;
};

}  // namespace ostrel::platform
