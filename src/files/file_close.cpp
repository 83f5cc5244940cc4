// Releasing a file, and its size while it is open.
#include <cerrno>

#include "files/file_blocks.h"
#include "files/file_system.h"
#include "files/host_failures.h"
#include "files/open_files.h"

namespace ostrel {
namespace {

// An older, longer file would otherwise keep its tail behind the end mark.
void CutToEnd(FileRec& f) {
  std::uint64_t size = 0;
  int error = f.host->Size(f.handle, size);
  if (error == 0 && size > f.blockStart) error = f.host->Truncate(f.handle, f.blockStart);
  if (error != 0) EnterErrorState(f, WriteFailure(error), error);
}

}  // namespace

void FileClose(FileRec& f) {
  if (!f.isOpen) {
    f.result = resWrongState;
    return;
  }
  const bool written = f.mode == FileMode::kWriting;
  if (written && !f.errorState) {
    PutByte(f, kEndMark);
    if (FlushBlock(f)) CutToEnd(f);
  }
  // Some hosts (network file systems) report lost data only at the close, so
  // for a written file it counts as a write; for another only a bad handle does.
  const int error = f.host->Close(f.handle);
  if (error != 0 && !f.errorState && (written || error == EBADF)) {
    EnterErrorState(f, WriteFailure(error), error);
  }
  if (!f.errorState) f.result = resOk;
  Unregister(f);
  f.isOpen = false;
  f.handle = platform::kNoHandle;
}

std::uint64_t FileSize(const FileRec& f) {
  std::uint64_t size = 0;
  if (!f.isOpen || f.host->Size(f.handle, size) != 0) return 0;
  return size;
}

}  // namespace ostrel
