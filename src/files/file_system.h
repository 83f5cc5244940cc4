// Disk text files: look a file up, write it, close it. On disk a line end
// is CR LF, and the byte 0x1A ends the text.
#pragma once

#include <cstddef>
#include <string_view>

#include "files/file_names.h"
#include "files/file_rec.h"
#include "platform/host_files.h"

namespace ostrel {

// Opens the file `name` stands for (see file_names.h), creating it when it is
// missing and `createIfMissing` is set. On success the record is open, at
// the file's first byte, and f.newFlag tells whether the file was created;
// otherwise f.failure says why. The name's text ends at its first character
// with code 0; `source` says which rules it keeps (see file_names.h).
void FileLookup(FileRec& f, std::string_view name, bool createIfMissing,
                NameSource source = NameSource::kKeys);

// What the file `name` stands for, before it is looked up: a FIFO or a
// device may act at its open alone.
platform::FileKind FileKindOf(std::string_view name, NameSource source = NameSource::kKeys);

// Writes bytes that are in the disk text format already, each line end as
// CR LF, as they stand, in one call to the host.
void FileWriteDiskText(FileRec& f, std::string_view bytes);

// Writes what is waiting, ends a written file with the end mark (unless
// `endMark` is false), and releases the file. A regular file was written
// into a new hidden file, which now takes the older one's place
// (file_replacement.h), unless a signal that ends the run came; an older
// file written in place was emptied at the first character written, so
// nothing of it is left behind the end.
void FileClose(FileRec& f, bool endMark = true);

// An older file that was looked up for writing but not written to is
// replaced by an empty one (emptied, where written in place), as a file
// the lookup created is empty; nothing happens to a
// record that was written or that created its file. A failure puts the
// record into the error state.
void FileEmptyIfUnwritten(FileRec& f);

// As FileClose, for a text the run did not finish: the new hidden file is
// removed and the older file left as it was, or, written in place, the
// file gets no end mark, so that it does not end like a finished one. A
// file the lookup created is removed.
void FileAbandon(FileRec& f);

// The file's size in bytes; 0 when the host cannot tell.
std::uint64_t FileSize(const FileRec& f);

// The host files are opened through: the system's own, unless a test put
// another in its place. Records keep the host they were opened through.
platform::HostFiles& HostFilesInUse();
void UseHostFiles(platform::HostFiles& host);

}  // namespace ostrel
