// The text format a block at a time. Within the loaded block, plain bytes
// and line ends whose bytes are all in it move in one run; the end mark,
// a CR at the block's end and every state but the plain one go through the
// character operations, so the rules are theirs.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "files/file_blocks.h"
#include "files/file_system.h"
#include "scans/byte_search.h"
#include "scans/disk_text_scans.h"
#include "text/line_end.h"

namespace ostrel {

std::size_t FileReadChars(FileRec& f, char* chars, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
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

void FileWriteChars(FileRec& f, std::string_view chars) {
  std::size_t at = 0;
  while (at < chars.size()) {
    if (f.isOpen && f.mode == FileMode::kWriting && !f.errorState) {
      // Kept in locals while the block fills: the characters stored into it
      // could otherwise stand for any of the record's fields.
      char* const block = f.block.data();
      std::size_t valid = f.valid;
      StoreGroupsWithLineEnds(chars, at, block, valid, BlockSize);
      while (at < chars.size()) {
        if (chars[at] == kEolChar) {
          if (valid + 2 > BlockSize) break;
          block[valid] = kCarriageReturn;
          block[valid + 1] = kLineFeed;
          valid += 2;
          ++at;
          continue;
        }
        // The run up to the next line end, as much as the block has room for.
        const std::size_t room = std::min(BlockSize - valid, chars.size() - at);
        const std::size_t run = CopyUntilByte(chars.data() + at, room, block + valid, kEolChar);
        if (run == 0) break;
        valid += run;
        at += run;
      }
      f.valid = valid;
      if (at == chars.size()) return;
    }
    // A full block, and every state but the plain one, take the character
    // operation.
    FileWriteChar(f, chars[at++]);
    // Every further character would be dropped or refused the same way.
    if (!f.isOpen || f.mode == FileMode::kReading || f.errorState) return;
  }
}

}  // namespace ostrel
