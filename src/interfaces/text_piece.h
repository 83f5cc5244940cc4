// The one size in which bulk text moves between the stages of a run.
#pragma once

#include <cstddef>

namespace ostrel {

// 256 KiB: the reading of the input, the rewriter's output, the writing
// thread's hand-over and the host's cache all move text in pieces of this
// size. Each hand-over between the threads may wake one of them, which
// costs far more than the bytes it moves: on the 16 MiB image the whole run
// took a quarter less time with pieces of 256 KiB than of 64 KiB, on 2
// processors and on 15, while 1 MiB pieces, which leave the processor's
// caches, were slower again on small inputs.
inline constexpr std::size_t kTextPieceSize = std::size_t{256} << 10;

// 4 MiB: the reading's piece while helper threads share the turning of its
// bytes into characters. Each piece wakes them once, which pays for parts
// of a MiB or so, not for parts of a piece of 256 KiB.
inline constexpr std::size_t kSharedReadPieceSize = std::size_t{4} << 20;

}  // namespace ostrel
