// The record of one disk file, and the outcome of turning a name into one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "interfaces/error.h"
#include "platform/host_files.h"
#include "text/line_end.h"

namespace ostrel {

enum FileResult : std::uint8_t {
  resOk,
  resFailed,  // the name does not make a host name
};

enum class FileMode : std::uint8_t { kNeutral, kWriting };

// An open disk file, owned by its caller.
struct FileRec {
  FileRec() = default;
  FileRec(const FileRec&) = delete;
  FileRec& operator=(const FileRec&) = delete;
  ~FileRec();  // closes the file if it is still open

  // For the caller.
  bool newFlag = false;  // the lookup created the file
  // Since the lookup: why it left the record closed (code 0 where the host
  // gave no reason), or the read or write that failed, after which writes
  // are dropped.
  std::optional<Error> failure;
  bool foundRefused = false;  // the lookup found the file, and the host refused to open it
  bool nameTooLong = false;   // typed, the name is longer than kMaxHostNameLength
  std::string hostName;  // the file the host opened or refused, for messages

  // The file operations' own.
  bool isOpen = false;
  FileMode mode = FileMode::kNeutral;
  bool readOnly = false;    // opened for reading only: an input
  platform::HostFiles* host = nullptr;
  platform::FileHandle handle = platform::kNoHandle;
  // Written through a new hidden file (file_replacement.h): its name, and
  // the name it takes at the close. Empty while the file is written in place.
  std::string newName;
  std::string replacedName;
  std::uint64_t written = 0;  // bytes that reached the file

};

}  // namespace ostrel
