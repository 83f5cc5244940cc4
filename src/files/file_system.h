// Disk text files: look a file up by name, write it, close it. On disk a
// line end is CR LF, and the byte 0x1A ends the text. A name's medium
// prefix is "DK:" for the current directory, or a drive letter "A:" to
// "Z:"; only "DK:" is taken off, and every other name goes to the host as
// it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "interfaces/error.h"
#include "platform/host_files.h"
#include "text/line_end.h"

namespace ostrel {

// The current directory's medium, which names begin with.
inline constexpr std::string_view kCurrentMedium = "DK:";

// Longer host names typed at the console are refused.
inline constexpr std::size_t kMaxHostNameLength = 78;

// Keys typed at the console make a name that ends at a blank, of
// kMaxHostNameLength characters at most; a word of the command line is a
// name whole, blanks and all, as long as the host takes.
enum class NameSource : unsigned char { kKeys, kCommandLine };

// The host's name for `name`: "DK:" removed, for keys cut at its first
// blank, a backslash turned into the host's separator. Nothing for a
// medium that is not known, an empty name and, for keys, one longer than
// kMaxHostNameLength.
std::optional<std::string> HostNameOf(std::string_view name,
                                      NameSource source = NameSource::kKeys);

// The record of one disk file, owned by its caller; one that goes while
// still open abandons its file.
struct FileRec {
  FileRec() = default;
  FileRec(const FileRec&) = delete;
  FileRec& operator=(const FileRec&) = delete;
  ~FileRec();

  bool newFlag = false;  // the lookup created the file
  // Why the lookup left the record closed, in the user's words (none when
  // there is nothing more to say), or the write that failed.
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

// Opens the file `name` stands for, or creates it with `createIfMissing`
// (f.newFlag). Otherwise f.failure says why it is not open.
void FileLookup(FileRec& f, std::string_view name, bool createIfMissing,
                NameSource source = NameSource::kKeys);

// Bytes in the disk text format already, in one call to the host. The first
// write empties an older file written in place; a failure stops the writing.
void FileWriteDiskText(FileRec& f, std::string_view bytes);

// Ends a written file with the end mark (unless `endMark` is false) and
// releases it; a new hidden file takes the older one's place, unless a
// signal that ends the run came.
void FileClose(FileRec& f, bool endMark = true);

// An older file looked up for writing but never written is emptied, as a
// file the lookup created is empty.
void FileEmptyIfUnwritten(FileRec& f);

// As FileClose, for a text the run did not finish: the older file is left
// as it was (one written in place gets no end mark), and a file the lookup
// created is removed.
void FileAbandon(FileRec& f);

// The system's own host, unless a test put another in its place. Records
// keep the host they were opened through.
platform::HostFiles& HostFilesInUse();
void UseHostFiles(platform::HostFiles& host);

}  // namespace ostrel
