// The text format on its way out: a line end is written as CR LF.
#include "files/file_writing.h"
#include "files/file_system.h"
#include "text/line_end.h"

namespace ostrel {

void FileWriteChar(FileRec& f, char ch) {
  if (!EnterWriting(f)) return;
  PutBytes(f, ch == kEolChar ? std::string_view("\r\n") : std::string_view(&ch, 1));
}

void FileWriteDiskText(FileRec& f, std::string_view bytes) {
  if (EnterWriting(f)) PutBytes(f, bytes);
}

}  // namespace ostrel
