// The disk text reader on arbitrary bytes: what FileReadChar delivers must
// be what the reading rules make of the bytes, wherever the 512-byte blocks
// happen to split them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/file_system.h"
#include "fuzz/fuzz_input.h"
#include "support/fake_host_files.h"
#include "text/line_end.h"

namespace ostrel::fuzz {
namespace text_reader_model {

// CR LF, a lone CR and a lone LF are each one line end; 0x1A ends the text;
// a 0x1E is held as the stand-in.
inline std::string Read(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    if (b == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      text += kEolChar;
    } else if (b == '\n') {
      text += kEolChar;
    } else if (b == 0x1A) {
      break;
    } else if (b == kEolChar) {
      text += kEolByteStandIn;  // a 0x1E in the file is not a line end
    } else {
      text += b;
    }
  }
  return text;
}

}  // namespace text_reader_model

// The first bytes choose a run of filler that puts the rest just before a
// block boundary (or at the start), so a CR LF, a lone CR or the end mark
// lands on either side of it, and the size of the pieces that the block
// form then reads the same bytes in.
inline bool CheckTextReader(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::size_t block = in.Below(4);
  const std::size_t before = in.Below(16);
  char filler = in.Char();
  if (filler == 0x1A) filler = 'A';
  const std::size_t piece = in.Below(700) + 1;
  const std::size_t lead = block * BlockSize > before ? block * BlockSize - before : 0;
  const std::string bytes = std::string(lead, filler) + in.Bytes(4 * BlockSize);

  testing::FakeHostFiles host;
  testing::ScopedHost scoped(host);
  host.files["IN.OBJ"].bytes = bytes;
  const std::string want = text_reader_model::Read(bytes);

  FileRec f;
  FileLookup(f, "DK:IN.OBJ", false);
  if (f.result != resOk) return Mismatch("lookup of IN.OBJ failed");
  for (std::size_t i = 0; i < want.size(); ++i) {
    char ch = 'x';
    FileReadChar(f, ch);
    if (f.eof) return Mismatch("end after " + std::to_string(i) + " of " + std::to_string(want.size()) + " characters");
    if (ch != want[i]) {
      return Mismatch("character " + std::to_string(i) + ": got " +
                      std::to_string(static_cast<unsigned char>(ch)) + ", want " +
                      std::to_string(static_cast<unsigned char>(want[i])));
    }
  }
  char ch = 'x';
  FileReadChar(f, ch);
  if (!f.eof || ch != '\0') return Mismatch("no end after " + std::to_string(want.size()) + " characters");
  // Reading on after the end: code 0 again, and a failure.
  for (int i = 0; i < 2; ++i) {
    ch = 'x';
    FileReadChar(f, ch);
    if (!f.eof || ch != '\0' || f.result != resFailed) return Mismatch("a read after the end");
  }
  FileClose(f);

  FileRec g;
  FileLookup(g, "DK:IN.OBJ", false);
  std::string got;
  while (!g.eof && got.size() <= want.size()) {
    std::string chars(piece, '\0');
    chars.resize(FileReadChars(g, chars.data(), chars.size()));
    got += chars;
  }
  if (got != want) return Mismatch("the block form read " + std::to_string(got.size()) + " characters otherwise");
  FileClose(g);
  if (host.files["IN.OBJ"].bytes != bytes) return Mismatch("reading changed the file");
  return true;
}

}  // namespace ostrel::fuzz
