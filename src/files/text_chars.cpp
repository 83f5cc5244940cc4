// The text format: line ends and the end mark, a character at a time.
#include "files/file_blocks.h"
#include "files/file_system.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;

}  // namespace

void FileReadChar(FileRec& f, char& ch) {
  ch = '\0';
  if (!f.isOpen || f.mode == FileMode::kWriting) {
    f.result = resWrongState;
    f.eof = true;
    return;
  }
  if (f.eof) {
    f.result = resFailed;
    return;
  }
  f.mode = FileMode::kReading;
  f.result = resOk;
  const int byte = NextByte(f);
  if (byte < 0) {
    f.eof = true;
  } else if (byte == kCarriageReturn) {
    // CR LF, a lone CR and a CR at the very end are each one line end.
    const int after = NextByte(f);
    if (after >= 0 && after != kLineFeed) StepBack(f);
    ch = kEolChar;
  } else if (byte == kLineFeed) {
    ch = kEolChar;
  } else if (byte == static_cast<unsigned char>(kEolChar)) {
    ch = kEolByteStandIn;  // not a line end
  } else if (byte == static_cast<unsigned char>(kEndMark)) {
    // The stream stays on the end mark, so nothing after it is ever read.
    StepBack(f);
    f.eof = true;
    f.endMarkAt = f.blockStart + f.next;
    f.readPastEndMark = f.valid - f.next - 1;
  } else {
    ch = static_cast<char>(byte);
  }
}

void FileWriteChar(FileRec& f, char ch) {
  if (!EnterWriting(f)) return;
  if (ch == kEolChar) {
    PutByte(f, kCarriageReturn);
    PutByte(f, kLineFeed);
  } else {
    PutByte(f, ch);
  }
}

}  // namespace ostrel
