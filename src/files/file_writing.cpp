#include "files/file_writing.h"

#include <cerrno>
#include <utility>

#include "files/file_replacement.h"
#include "files/file_system.h"

namespace ostrel {
bool EnterWriting(FileRec& f) {
  if (!f.isOpen || f.failure) return false;
  if (f.mode == FileMode::kNeutral) {
    f.mode = FileMode::kWriting;
    // Looked up as an input, so opened for reading only.
    if (f.readOnly) {
      f.failure = platform::HostFailure(EACCES);
      return false;
    }
    if (std::optional<Error> failure = StartWriting(f)) {
      f.failure = std::move(failure);
      return false;
    }
  }
  return true;
}

void PutBytes(FileRec& f, std::string_view bytes) {
  if (f.failure || bytes.empty()) return;
  if (std::optional<Error> failure = f.host->Write(f.handle, bytes.data(), bytes.size())) {
    f.failure = std::move(failure);
    return;
  }
  f.written += bytes.size();
}

std::optional<Error> StartWriting(FileRec& f) {
  const Result<bool> replacing = StartReplacement(f);
  if (!replacing) return replacing.error();
  if (*replacing || f.newFlag) return std::nullopt;
  // Written in place: the older file is emptied before anything is written
  // over it, so that a run failing halfway leaves no old tail behind,
  // however that tail ends.
  const Result<std::uint64_t> size = f.host->Size(f.handle);
  if (!size) return size.error();
  if (*size > 0) return f.host->Truncate(f.handle, 0);
  return std::nullopt;
}

void FileWriteDiskText(FileRec& f, std::string_view bytes) {
  if (EnterWriting(f)) PutBytes(f, bytes);
}

}  // namespace ostrel
