// The record of one open disk file.
#pragma once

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

// Owned by its caller, which it abandons when it goes while still open.
struct FileRec {
  FileRec() = default;
  FileRec(const FileRec&) = delete;
  FileRec& operator=(const FileRec&) = delete;
  ~FileRec();

  bool newFlag = false;  // the lookup created the file
  // Why the lookup left the record closed, in the user's words (none when
  // there is nothing more to say), or the write that failed, after which
  // writes are dropped.
  std::optional<Error> failure;
  std::string hostName;  // the file the host opened or refused

  bool isOpen = false;
  bool writing = false;  // the first byte was written
  platform::HostFiles* host = nullptr;
  platform::FileHandle handle = platform::kNoHandle;
  // Written through a new hidden file: its name, and the name it takes at
  // the close. Empty while the file is written in place.
  std::string newName;
  std::string replacedName;
  std::uint64_t written = 0;  // bytes that reached the file
};

}  // namespace ostrel
