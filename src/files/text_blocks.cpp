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
         !f.errorState && f.next == f.valid && !f.lastBlock;
}

// Reads up to `room` bytes of the file into `chars` and decodes them into
// characters there; returns how many characters they became. A regular
// file is read in parts side by side when `parts` has threads, each part
// decoded as it comes; otherwise in one read, then decoded. Afterwards the
// record stands where the decoding stopped, holding only a CR that waits
// for the byte after it, so that the end mark and the end of the file are
// taken by the character operations' rules.
std::size_t ReadStraight(FileRec& f, char* chars, std::size_t room, PartRunner* parts) {
  f.mode = FileMode::kReading;
  const std::uint64_t position = f.blockLoaded ? f.blockStart + f.valid : 0;
  const std::size_t wanted = room - kStraightReadLead;
  char* const bytes = chars + kStraightReadLead;
  PieceRead piece;
  if (parts != nullptr && parts->Width() > 1 && f.host->ReadsAtPositions(f.handle)) {
    piece = ReadDiskTextInParts(*f.host, f.handle, position, chars, kStraightReadLead, wanted, *parts);
  } else {
    piece.error = f.host->Read(f.handle, bytes, wanted, piece.read);
    const bool more = piece.read == wanted;
    if (piece.error == 0) {
      piece.text = parts != nullptr
                       ? ApplyDiskTextInParts(chars, kStraightReadLead, piece.read, more, *parts)
                       : ApplyDiskTextInPlace(chars, kStraightReadLead, piece.read, more);
    }
  }
  f.blockLoaded = true;
  f.valid = f.next = 0;
  if (piece.error != 0) {
    // Nothing of a piece that failed is delivered, as nothing of a block is.
    f.blockStart = position;
    EnterErrorState(f, resFailed, piece.error);
    f.eof = true;
    return 0;
  }
  f.result = resOk;
  f.blockStart = position + piece.text.consumed;
  // A short read is the end of the file, as a short block is: nothing more
  // is read.
  f.lastBlock = piece.read < wanted;
  if (piece.text.consumed < piece.read) {
    const char stop = bytes[piece.text.consumed];
    if (stop == kEndMark) {
      // The stream stays on the end mark, so nothing after it is ever read.
      f.eof = true;
      f.endMarkAt = f.blockStart;
      f.readPastEndMark = piece.read - piece.text.consumed - 1;
    } else {
      // A CR that is the piece's last byte: the byte after it, which the
      // next read brings, decides.
      f.block[0] = stop;
      f.valid = 1;
    }
  }
  return piece.text.produced;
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
