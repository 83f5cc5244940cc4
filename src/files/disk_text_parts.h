// A large piece of the input in parts side by side: its bytes read at
// their positions, or there already, decoded into characters where they
// lie.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/part_runner.h"
#include "platform/host_files.h"
#include "scans/disk_text_scans.h"

namespace ostrel {

// What ApplyDiskTextInPlace does, with the same result to the byte: the
// bytes are cut into parts, each decoded into characters in its own place by
// one of `runner`'s threads (a part that starts with the LF of a CR LF
// leaves it to the part before), and the characters are then moved
// together. Nothing from an end mark on is written to. A piece too small to
// share is done here.
InPlaceText ApplyDiskTextInParts(char* text, std::size_t start, std::size_t size, bool more,
                                 PartRunner& runner);

// Each part is read and decoded a stretch of this many bytes at a time, so
// that its bytes are still in the processor's cache when they are decoded:
// on the 16 MiB image, reading whole parts first and decoding them after
// took a tenth more time and processor time.
inline constexpr std::size_t kDecodeStretch = std::size_t{128} << 10;

// How the reading of a piece went: nothing of one that failed is delivered.
struct PieceRead {
  int error = 0;
  std::size_t read = 0;  // bytes of the file read
  InPlaceText text;      // what they became, at the front of the memory
};

// Reads `wanted` bytes at `position` of a file that `host` reads at
// positions into chars[lead, lead + wanted), each part read and decoded by
// one of `runner`'s threads, and the characters moved together at the front
// of `chars`: what one read of the piece and ApplyDiskTextInPlace over it
// give, to the byte, the file going on after a piece read whole. Nothing
// from an end mark on is written to. The host's position is then past the
// bytes read.
PieceRead ReadDiskTextInParts(platform::HostFiles& host, platform::FileHandle handle,
                                 std::uint64_t position, char* chars, std::size_t lead,
                                 std::size_t wanted, PartRunner& runner);

}  // namespace ostrel
