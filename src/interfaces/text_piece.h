// The sizes in which bulk text moves between the stages of a run.
#pragma once

#include <cstddef>

namespace ostrel {

// 256 KiB: the reading of a pipe, the rewriter's output and the check's
// shares all move text in pieces of this size.
// Each hand-over between threads may wake one of them, which costs far more than the bytes it moves: on the 16 MiB image
// the whole run took a quarter less time with pieces of 256 KiB than of
// 64 KiB, on 2 processors and on 15, while 1 MiB pieces, which leave the
// processor's caches, were slower again on small inputs.
inline constexpr std::size_t kTextPieceSize = std::size_t{256} << 10;

}  // namespace ostrel
