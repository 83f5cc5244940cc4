// The reading's decoding of bytes into characters, for a large piece, in
// parts side by side.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "files/file_rec.h"
#include "interfaces/part_runner.h"
#include "platform/host_files.h"
#include "scans/disk_text_scans.h"

namespace ostrel {

// Each part is read and decoded a stretch of this many bytes at a time, so
// that its bytes are still in the processor's cache when they are decoded.
// A stretch is never shorter than a block, but where the file ends.
inline constexpr std::size_t kDecodeStretch = std::size_t{128} << 10;

// What ApplyDiskTextInPlace does, with the same result to the byte: the
// bytes are cut into parts, each decoded into characters in its own place by
// one of `runner`'s threads (a part that starts with the LF of a CR LF
// leaves it to the part before), and the characters are then moved
// together. The bytes after an end mark are kept as they were read. A
// piece too small to share is done here.
InPlaceText ApplyDiskTextInParts(char* text, std::size_t start, std::size_t size, bool more,
                                 PartRunner& runner);

// A piece of the file read straight into the text's memory: how it went,
// what its bytes became, and the bytes that the reading's block keeps of
// it, as they were in the file.
struct StraightPiece {
  int error = 0;           // nothing of a piece that failed is delivered
  std::size_t read = 0;    // bytes of the file read
  bool more = false;       // all that was wanted came: the file may go on
  InPlaceText text;        // what the bytes became, at the front of the memory
  std::array<char, BlockSize> last{};  // the last bytes read, up to a block's worth
  std::size_t lastSize = 0;
  bool endMark = false;    // the text stops at an end mark
  std::array<char, BlockSize> fromEndMark{};  // the bytes from it, up to a block's worth
  std::size_t fromEndMarkSize = 0;
};

// Reads `wanted` bytes at `position` of a file that `host` reads at
// positions, into chars[lead, lead + wanted), each part read and decoded into
// characters by one of `runner`'s threads, and the characters moved
// together at the front of `chars`: what one read of the piece and
// ApplyDiskTextInPlace over it give, to the byte. The host's position is
// then past the bytes read. A piece too small to share is read in one part.
StraightPiece ReadDiskTextInParts(platform::HostFiles& host, platform::FileHandle handle,
                                  std::uint64_t position, char* chars, std::size_t lead,
                                  std::size_t wanted, PartRunner& runner);

}  // namespace ostrel
