// Disk files: looked up by name, written, closed. A name's medium is "DK:"
// for the current directory, which is taken off, or a drive letter "A:"
// to "Z:", which goes to the host as it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "interfaces/error.h"
#include "platform/host_files.h"
#include "text/line_end.h"

namespace ostrel {

inline constexpr std::string_view kCurrentMedium = "DK:";

// ASCII upper case: names and answers ignore the case of letters.
inline char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Longer host names typed at the console are refused.
inline constexpr std::size_t kMaxHostNameLength = 78;

// A word of the command line is a name whole, blanks and all, as long as
// the host takes; typed keys end it at a blank.
enum class NameSource : unsigned char { kKeys, kCommandLine };

// `name` without "DK:", a backslash as the host's separator. Nothing for
// an unknown medium, an empty name or one too long.
std::optional<std::string> HostNameOf(std::string_view name,
                                      NameSource source = NameSource::kKeys);

// An open disk file; one that goes while still open abandons it.
struct FileRec {
  FileRec() = default;
  FileRec(const FileRec&) = delete;
  FileRec& operator=(const FileRec&) = delete;
  ~FileRec();

  bool newFlag = false;  // the lookup created the file
  // Why the lookup refused, in the user's words (empty when there is
  // nothing more to say), or the write that failed.
  std::optional<Error> failure;
  std::string hostName;

  bool isOpen = false;
  bool writing = false;  // the first byte was written
  platform::HostFiles* host = nullptr;
  platform::FileHandle handle = 0;  // while isOpen
  std::optional<platform::FileIdentity> identity;  // a regular file's
  // Written through a new hidden file: its name, and the name it takes at
  // the close. Empty while the file is written in place.
  std::string newName;
  std::string replacedName;
  std::uint64_t written = 0;  // bytes that reached the file
};

// Opens, or with `createIfMissing` creates, the file `name` stands for: in
// an `f` that is not open and was never written.
void FileLookup(FileRec& f, std::string_view name, bool createIfMissing,
                NameSource source = NameSource::kKeys);

// The first write empties an older file written in place; a failure stops the writing.
void FileWriteDiskText(FileRec& f, std::string_view bytes);

// A written file gets its end mark (unless `endMark` is false), and its
// new hidden file takes the older one's place unless a signal came.
void FileClose(FileRec& f, bool endMark = true);

// An older file looked up for writing but never written is emptied.
void FileEmptyIfUnwritten(FileRec& f);

// For a text the run did not finish: the older file is left as it was
// (one written in place gets no end mark), a created one removed.
void FileAbandon(FileRec& f);

// The system's own host, unless a test put another in its place.
platform::HostFiles& HostFilesInUse();
void UseHostFiles(platform::HostFiles& host);

}  // namespace ostrel
