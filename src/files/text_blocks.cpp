// The text format a block at a time. Large reads go straight into the
// caller's memory and become characters there; within a loaded block, plain
// bytes and line ends whose bytes are all in it move in one run. The end
// mark, a CR at a block's end and every state but the plain one go through
// the character operations, so the rules are theirs.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "files/disk_text_parts.h"
#include "files/file_blocks.h"
#include "files/file_system.h"
#include "scans/byte_search.h"
#include "scans/disk_text_scans.h"
#include "text/line_end.h"

namespace ostrel {

namespace {

// Below this much room the bytes go through the block: a call to the host
// for each would cost more than the copy it saves.
constexpr std::size_t kStraightReadFrom = 4 * BlockSize;
// A piece is read this far into the room, so that its characters, which go
// to the room's start, stay far enough behind its bytes to be stored
// sixteen at a time.
constexpr std::size_t kStraightReadLead = 32;

// Whether the next bytes may be read straight into the caller's memory:
// the record is reading (or about to), and all of its block was delivered,
// and that block was a whole one, as a short block is the last.
bool MayReadStraight(const FileRec& f, std::size_t room) {
  return room >= kStraightReadFrom && f.isOpen && f.mode != FileMode::kWriting && !f.eof &&
         !f.errorState && f.next == f.valid && (!f.blockLoaded || f.valid == BlockSize);
}

// Reads the piece's bytes into `bytes`: by `parts`' threads side by side
// at their positions when the file can be read so, or in one read.
int ReadPiece(FileRec& f, std::uint64_t position, char* bytes, std::size_t wanted,
              std::size_t& read, PartRunner* parts) {
  if (parts != nullptr && parts->Width() > 1 && f.host->ReadsAtPositions(f.handle)) {
    return ReadBytesInParts(*f.host, f.handle, position, bytes, wanted, read, *parts);
  }
  return f.host->Read(f.handle, bytes, wanted, read);
}

// Reads up to `room` bytes of the file into `chars` and decodes them into
// characters there; returns how many characters they became. Afterwards the
// record's block holds the last bytes read, as though the character
// operations had loaded it, so that a CR at the end of the piece, and the
// end of the file, are taken by their rules.
std::size_t ReadStraight(FileRec& f, char* chars, std::size_t room, PartRunner* parts) {
  f.mode = FileMode::kReading;
  const std::uint64_t position = f.blockLoaded ? f.blockStart + f.valid : 0;
  const std::size_t wanted = room - kStraightReadLead;
  char* const bytes = chars + kStraightReadLead;
  std::size_t read = 0;
  const int error = ReadPiece(f, position, bytes, wanted, read, parts);
  f.blockLoaded = true;
  if (error != 0) {
    // Nothing of a piece that failed is delivered, as nothing of a block is.
    f.blockStart = position;
    f.valid = f.next = 0;
    EnterErrorState(f, resFailed, error);
    f.eof = true;
    return 0;
  }
  f.result = resOk;
  const bool more = read == wanted;
  // A short read is the end of the file: its block is kept short, so that
  // nothing more is read. Kept before the characters go over the bytes.
  const std::size_t kept = more ? BlockSize : std::min(read, BlockSize - 1);
  std::memcpy(f.block.data(), bytes + read - kept, kept);
  f.blockStart = position + read - kept;
  f.valid = kept;
  const InPlaceText text =
      parts != nullptr ? ApplyDiskTextInParts(chars, kStraightReadLead, read, more, *parts)
                       : ApplyDiskTextInPlace(chars, kStraightReadLead, read, more);
  if (text.consumed < read && bytes[text.consumed] == kEndMark) {
    // The stream stays on the end mark, so nothing after it is ever read.
    // The decoding left the bytes from it as they were.
    f.valid = std::min(read - text.consumed, BlockSize);
    std::memmove(f.block.data(), bytes + text.consumed, f.valid);
    f.blockStart = position + text.consumed;
    f.next = 0;
    f.eof = true;
  } else {
    // Everything but a CR at the end of a piece that may go on.
    f.next = kept - (read - text.consumed);
  }
  return text.produced;
}

}  // namespace

std::size_t FileReadChars(FileRec& f, char* chars, std::size_t size, PartRunner* parts) {
  std::size_t got = 0;
  while (got < size) {
    if (MayReadStraight(f, size - got)) {
      got += ReadStraight(f, chars + got, size - got, parts);
      if (f.eof) break;  // the end mark, or a failure
      continue;
    }
    if (f.isOpen && f.mode == FileMode::kReading && !f.eof && !f.errorState) {
      const char* block = f.block.data();
      std::size_t at = f.next;
      const std::size_t valid = f.valid;
      char* out = chars + got;
      char* const outEnd = chars + size;
      while (at < valid && out < outEnd) {
        SkimGroups(block, at, valid, out, outEnd);
        const std::size_t run = CopyPlainRun(
            block + at, std::min(valid - at, static_cast<std::size_t>(outEnd - out)), out);
        out += run;
        at += run;
        if (at == valid || out == outEnd) break;
        const char byte = block[at];
        if (byte == kLineFeed) {
          *out++ = kEolChar;
          ++at;
        } else if (byte == kCarriageReturn && at + 1 < valid) {
          // CR LF and a lone CR are each one line end.
          *out++ = kEolChar;
          at += block[at + 1] == kLineFeed ? 2 : 1;
        } else {
          break;
        }
      }
      if (at > f.next) {
        got = static_cast<std::size_t>(out - chars);
        f.next = at;
        f.result = resOk;
        continue;
      }
    }
    char ch = '\0';
    FileReadChar(f, ch);
    if (f.eof) break;
    chars[got++] = ch;
  }
  return got;
}

void FileWriteDiskText(FileRec& f, std::string_view bytes) {
  if (EnterWriting(f)) PutBytes(f, bytes);
}

}  // namespace ostrel
