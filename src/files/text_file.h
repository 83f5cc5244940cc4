// Disk text files: a line end is CR LF on disk (a lone CR or LF reads as one
// too), the byte 0x1A ends the text, and a written file ends with 0x1A.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/host_file.h"

namespace ostrel {

class TextFileReader {
 public:
  // 0 or the errno of the failure.
  int Open(const std::string& hostName);
  // The next character, each line end as EolChar; false at the end of the text.
  bool ReadChar(char& ch);
  void Close();

  std::size_t Size() const { return size_; }
  // The errno of a failed read, which also ends the text; 0 when none.
  int ReadError() const { return readError_; }

 private:
  int NextByte();  // -1 at the end
  // Only ever after NextByte, whose byte is still in the block.
  void StepBack() { --next_; }

  platform::HostFile file_;
  std::vector<char> block_;
  std::size_t next_ = 0;
  std::size_t valid_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
  int readError_ = 0;
};

class TextFileWriter {
 public:
  // Opens the file for writing at its first byte, creating it when missing.
  int Open(const std::string& hostName, bool& created);
  void WriteChar(char ch);
  // Ends a file that was written with the end mark and cuts it there; a file
  // never written stays as it was. Returns 0 or the first errno of writing.
  int Close();
  // Leaves the file exactly as it was (nothing has been written to it).
  void Abandon();

 private:
  void Flush();

  platform::HostFile file_;
  std::string pending_;
  std::size_t written_ = 0;
  bool wroteAny_ = false;
  int error_ = 0;
};

}  // namespace ostrel
