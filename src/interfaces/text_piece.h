// The one size in which bulk text moves between the stages of a run.
#pragma once

#include <cstddef>

namespace ostrel {

// 64 KiB: the reading of the input, the rewriter's output, the writing
// thread's hand-over and the host's cache all move text in pieces of this
// size. A piece that stays in the processor's nearest caches while the next
// stage works on it makes the system's copies two to three times faster
// than one of 1 MiB, and at 64 KiB a call or a hand-over between threads
// costs little beside the bytes it moves.
inline constexpr std::size_t kTextPieceSize = std::size_t{64} << 10;

}  // namespace ostrel
