// Reading and writing whole texts through the file operations.
#pragma once

#include <string>
#include <string_view>

#include "files/file_system.h"
#include "text/line_end.h"

namespace ostrel {

namespace testing {

// Every byte of the file the record is open on, from where its host stands.
inline std::string ReadToEnd(FileRec& f) {
  std::string bytes;
  char piece[4096];
  for (;;) {
    const Result<std::size_t> got = f.host->Read(f.handle, piece, sizeof piece);
    if (!got) return bytes + "<failed>";
    bytes.append(piece, *got);
    if (*got < sizeof piece) return bytes;
  }
}

// `text` as the program holds it, each line end as EolChar, written in
// the disk text format: each line end as CR LF.
inline void WriteAll(FileRec& f, std::string_view text) {
  std::string bytes;
  for (char ch : text) {
    if (ch == kEolChar) {
      bytes += "\r\n";
    } else {
      bytes += ch;
    }
  }
  FileWriteDiskText(f, bytes);
}

}  // namespace testing
}  // namespace ostrel
