/*
 * Reads and writes disk text through one block of memory per direction, so that a character seldom
 * costs a call to the host. The reader turns CR LF, CR or LF into one kEolChar and stops at the
 * end mark; the writer does the reverse and gathers bytes until a chunk is full. Write errors stay
 * in error_ until Close returns them, so a caller must look at its result.
 */
#include "files/text_file.h"

#include "conversion/hex_record.h"

namespace ostrel {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr char kEndMark = 0x1A;

}  // namespace

int TextFileReader::Open(const std::string& hostName) {
  const int error = file_.OpenForReading(hostName);
  if (error == 0) size_ = file_.Size();
  return error;
}

int TextFileReader::NextByte() {
  if (next_ == valid_) {
    // Once ended, the file isn't read again, so a failed read keeps its errno.
    if (ended_) return -1;
    block_.resize(kChunk);
    const ssize_t got = file_.Read(block_.data(), block_.size());
    if (got <= 0) {
      if (got < 0) readError_ = file_.LastError();
      ended_ = true;
      return -1;
    }
    next_ = 0;
    valid_ = static_cast<std::size_t>(got);
  }
  return static_cast<unsigned char>(block_[next_++]);
}

bool TextFileReader::ReadChar(char& ch) {
  const int byte = NextByte();
  if (byte < 0 || byte == kEndMark) {
    if (byte == kEndMark) StepBack();  // nothing after the end mark is ever read
    ch = '\0';
    return false;
  }
  if (byte == '\r') {
    const int after = NextByte();
    // At the end of the file there is no byte to give back: next_ stays equal to valid_.
    if (after >= 0 && after != '\n') StepBack();
    ch = kEolChar;
  } else if (byte == '\n') {
    ch = kEolChar;
  } else {
    ch = static_cast<char>(byte);
  }
  return true;
}

void TextFileReader::Close() { file_.Close(); }

int TextFileWriter::Open(const std::string& hostName, bool& created) {
  return file_.OpenForWriting(hostName, created);
}

void TextFileWriter::WriteChar(char ch) {
  wroteAny_ = true;
  if (ch == kEolChar) {
    pending_ += "\r\n";
  } else {
    pending_ += ch;
  }
  if (pending_.size() >= kChunk) Flush();
}

void TextFileWriter::Flush() {
  if (error_ == 0) error_ = file_.WriteAll(pending_.data(), pending_.size());
  // Counts only bytes written in full, as Close cuts the file at this length: "ab" and a line end
  // make 5 with the mark.
  if (error_ == 0) written_ += pending_.size();
  pending_.clear();
}

int TextFileWriter::Close() {
  if (!file_.IsOpen()) return 0;
  if (wroteAny_) {
    pending_ += kEndMark;
    Flush();
    // An older, longer file would otherwise show its tail behind the end mark.
    if (error_ == 0) error_ = file_.Truncate(written_);
  }
  const int closeError = file_.Close();
  if (error_ == 0) error_ = closeError;
  return error_;
}

void TextFileWriter::Abandon() { file_.Close(); }

}  // namespace ostrel
