// A large piece of the input in parts side by side: its bytes read at
// their positions, and decoded into characters where they lie.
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

// Reads `wanted` bytes at `position` of a file that `host` reads at
// positions into bytes[0, wanted), each part by one of `runner`'s threads,
// as one read from there would: all of them, or up to the end of the file.
// The host's position is then past the bytes read. 0 or the errno of the
// first part that failed; a failure ends what `got` counts before it.
int ReadBytesInParts(platform::HostFiles& host, platform::FileHandle handle,
                     std::uint64_t position, char* bytes, std::size_t wanted, std::size_t& got,
                     PartRunner& runner);

}  // namespace ostrel
