// The text format on its way out: a line end is written as CR LF.
#include "files/file_blocks.h"
#include "files/file_system.h"
#include "text/line_end.h"

namespace ostrel {

void FileWriteChar(FileRec& f, char ch) {
  if (!EnterWriting(f)) return;
  if (ch == kEolChar) {
    PutByte(f, kCarriageReturn);
    PutByte(f, kLineFeed);
  } else {
    PutByte(f, ch);
  }
}

void FileWriteDiskText(FileRec& f, std::string_view bytes) {
  if (EnterWriting(f)) PutBytes(f, bytes);
}

}  // namespace ostrel
