// The reading's turning of bytes into characters, for a large piece, in
// parts side by side.
#pragma once

#include <cstddef>

#include "interfaces/part_runner.h"
#include "scans/disk_text_scans.h"

namespace ostrel {

// What ApplyDiskTextInPlace does, with the same result to the byte: the
// bytes are cut into parts, never between a CR and its LF, each part is
// turned into characters in its own place by one of `runner`'s threads, and
// the characters are then moved together. The bytes after an end mark are
// kept as they were read. A piece too small to share is done here.
InPlaceText ApplyDiskTextInParts(char* text, std::size_t start, std::size_t size, bool more,
                                 PartRunner& runner);

}  // namespace ostrel
