// The size in which bulk text moves: the reading of a pipe, the pieces
// of the rewritten text and the shares of the check.
#pragma once

#include <cstddef>

namespace ostrel {

// A piece costs a call, and a check's share a task, beyond the bytes it
// moves: the 16 MiB image took a quarter less time in pieces of 256 KiB
// than of 64 KiB, while pieces of 1 MiB leave the caches.
inline constexpr std::size_t kTextPieceSize = std::size_t{256} << 10;

}  // namespace ostrel
