// Writing an output and putting it in place: a regular file's text goes
// into a new hidden file beside it, renamed over it once it is whole.
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "files/file_system.h"
#include "platform/host_files.h"
#include "platform/signals.h"

namespace ostrel {
namespace {

// A few names are tried: one that is there already belongs to someone else.
constexpr int kNameAttempts = 16;

// ".NAME-XXXXXXXX" beside `target`.
std::string HiddenNameBeside(const std::string& target, std::uint32_t random) {
  char part[9];
  std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random));
  const std::size_t last = target.find_last_of(platform::kBackslashIsASeparator ? "/\\:" : "/");
  const std::size_t leafAt = last == std::string::npos ? 0 : last + 1;
  return target.substr(0, leafAt) + "." + target.substr(leafAt) + "-" + part;
}

// Before the first byte. A regular file is written through a new hidden file
// beside the one its links reach. FIFOs, devices and a file whose folder takes no
// new file are written in place, an older one emptied first: no old tail stays.
std::optional<Error> StartWriting(FileRec& f) {
  if (f.identity) {
    Result<std::string> target = f.host->FollowLinks(f.hostName);
    if (!target) return target.error();
    std::random_device random;
    std::string name;
    Result<platform::FileHandle> created = platform::HostFailure(EEXIST);
    for (int attempt = 0; attempt < kNameAttempts && !created && created.error().code == EEXIST;
         ++attempt) {
      name = HiddenNameBeside(*target, static_cast<std::uint32_t>(random()));
      created = f.host->Create(name);
    }
    if (created) {
      // Best effort: a file system without permission bits (FAT) refuses.
      static_cast<void>(f.host->CopyPermissions(f.handle, *created));
      static_cast<void>(f.host->Close(f.handle));
      f.handle = *created;
      f.newName = std::move(name);
      f.replacedName = std::move(*target);
      return std::nullopt;
    }
    const int code = created.error().code;
    if (code != EACCES && code != EPERM && code != EROFS && code != ENAMETOOLONG) {
      return created.error();
    }
  }
  if (f.newFlag) return std::nullopt;
  const Result<std::uint64_t> size = f.host->Size(f.handle);
  if (!size) return size.error();
  if (*size > 0) return f.host->Truncate(f.handle, 0);
  return std::nullopt;
}

void PutBytes(FileRec& f, std::string_view bytes) {
  if (f.failure || bytes.empty()) return;
  if (std::optional<Error> failure = f.host->Write(f.handle, bytes.data(), bytes.size())) {
    f.failure = std::move(failure);
    return;
  }
  f.written += bytes.size();
}

// A close that failed after the end mark went out leaves a file that reads
// as finished: best effort, the mark is taken off again.
void DropEndMark(const FileRec& f) {
  const Result<platform::FileHandle> handle =
      f.host->Open(f.hostName, platform::Access::kReadWrite);
  if (!handle) return;
  // A file shorter than what was written lost its end already.
  const Result<std::uint64_t> size = f.host->Size(*handle);
  if (size && *size >= f.written) {
    static_cast<void>(f.host->Truncate(*handle, f.written - 1));
  }
  static_cast<void>(f.host->Close(*handle));
}

void CloseFile(FileRec& f, bool finished, bool endMark) {
  if (!f.isOpen) return;
  bool marked = false;
  if (f.writing && !f.failure && endMark && finished) {
    PutBytes(f, std::string_view(&kEndMark, 1));
    marked = !f.failure;
  }
  // Some hosts (network file systems) report lost data only at the close, so
  // for a written file it counts as a write; for another only a bad handle does.
  std::optional<Error> closed = f.host->Close(f.handle);
  if (closed && !f.failure && (f.writing || closed->code == EBADF)) {
    f.failure = std::move(closed);
  }
  if (marked && f.failure && f.newName.empty()) DropEndMark(f);
  // A signal that came meanwhile ends the run: the older file stays.
  const bool kept = finished && !f.failure && platform::PendingSignal() == 0;
  if (!f.newName.empty()) {
    // The empty file the lookup made goes first: a rename over a file makes
    // ext4 write the new one's blocks out at once (auto_da_alloc).
    if (kept && f.newFlag) static_cast<void>(f.host->Remove(f.replacedName));
    if (kept) f.failure = f.host->Rename(f.newName, f.replacedName);
    if (!kept || f.failure) static_cast<void>(f.host->Remove(f.newName));
  }
  // A failed run leaves nothing where there was nothing.
  if (f.newFlag && (!kept || f.failure)) static_cast<void>(f.host->Remove(f.hostName));
  f.isOpen = false;
}

}  // namespace

void FileWriteDiskText(FileRec& f, std::string_view bytes) {
  if (!f.isOpen || f.failure) return;
  if (!f.writing) {
    f.writing = true;
    f.failure = StartWriting(f);
  }
  PutBytes(f, bytes);
}

void FileEmptyIfUnwritten(FileRec& f) {
  if (f.isOpen && !f.writing && !f.newFlag && !f.failure) f.failure = StartWriting(f);
}

void FileClose(FileRec& f, bool endMark) { CloseFile(f, true, endMark); }

void FileAbandon(FileRec& f) { CloseFile(f, false, false); }

FileRec::~FileRec() { FileAbandon(*this); }

}  // namespace ostrel
