// Releasing a file, and its size while it is open.
#include <cerrno>
#include <optional>
#include <utility>

#include "files/file_writing.h"
#include "files/file_replacement.h"
#include "files/file_system.h"
#include "platform/signals.h"

namespace ostrel {
namespace {

// A close that failed after the end mark went out leaves a file that reads
// as finished; it is opened once more to take the mark off. Best effort: the
// failure is already the file's outcome.
void DropEndMark(const FileRec& f) {
  const Result<platform::FileHandle> handle =
      f.host->Open(f.hostName, platform::Access::kReadWrite);
  if (!handle) return;
  // A file shorter than what was written lost its end already, and must not
  // be made longer.
  const Result<std::uint64_t> size = f.host->Size(*handle);
  if (size && *size >= f.written && f.written > 0) {
    static_cast<void>(f.host->Truncate(*handle, f.written - 1));
  }
  static_cast<void>(f.host->Close(*handle));
}

// `finished`: the text is whole, and gets its end mark when `endMark`.
void CloseFile(FileRec& f, bool finished, bool endMark) {
  if (!f.isOpen) return;
  const bool written = f.mode == FileMode::kWriting;
  endMark = endMark && finished;
  bool marked = false;
  // An older file was emptied when the writing began, so nothing of it is
  // left behind the end.
  if (written && !f.failure && endMark) {
    PutBytes(f, std::string_view(&kEndMark, 1));
    marked = !f.failure;
  }
  // Some hosts (network file systems) report lost data only at the close, so
  // for a written file it counts as a write; for another only a bad handle does.
  std::optional<Error> closed = f.host->Close(f.handle);
  if (closed && !f.failure && (written || closed->code == EBADF)) {
    f.failure = std::move(closed);
  }
  if (marked && f.failure && f.newName.empty()) DropEndMark(f);
  // A signal that came meanwhile ends the run: its text does not take the
  // older file's place, however whole it is.
  const bool kept = finished && !f.failure && platform::PendingSignal() == 0;
  if (std::optional<Error> failure = FinishReplacement(f, kept)) f.failure = std::move(failure);
  // Nothing is left where there was nothing before a run that failed.
  if (f.newFlag && (!kept || f.failure)) static_cast<void>(f.host->Remove(f.hostName));
  f.isOpen = false;
  f.handle = platform::kNoHandle;
}

}  // namespace

void FileEmptyIfUnwritten(FileRec& f) {
  if (!f.isOpen || f.mode != FileMode::kNeutral || f.newFlag || f.readOnly) return;
  if (std::optional<Error> failure = StartWriting(f)) f.failure = std::move(failure);
}

void FileClose(FileRec& f, bool endMark) { CloseFile(f, true, endMark); }

void FileAbandon(FileRec& f) { CloseFile(f, false, false); }

// A record given up while still open was never closed by its owner, so its
// text is not known to be whole.
FileRec::~FileRec() {
  if (isOpen) FileAbandon(*this);
}

std::uint64_t FileSize(const FileRec& f) {
  if (!f.isOpen) return 0;
  const Result<std::uint64_t> size = f.host->Size(f.handle);
  return size ? *size : 0;
}

}  // namespace ostrel
