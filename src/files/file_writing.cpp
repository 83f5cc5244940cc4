#include "files/file_writing.h"

#include <cerrno>

#include "files/file_replacement.h"
#include "files/host_failures.h"

namespace ostrel {
void EnterErrorState(FileRec& f, FileResult result, int error) {
  f.errorState = true;
  f.result = result;
  f.hostError = error;
}

bool EnterWriting(FileRec& f) {
  if (!f.isOpen) {
    f.result = resWrongState;
    return false;
  }
  if (f.errorState) return false;
  if (f.mode == FileMode::kNeutral) {
    f.mode = FileMode::kWriting;
    f.eof = true;
    // Looked up as an input, so opened for reading only.
    if (f.readOnly) {
      EnterErrorState(f, resFailed, EACCES);
      return false;
    }
    if (const int error = StartWriting(f)) {
      EnterErrorState(f, WriteFailure(error), error);
      return false;
    }
  }
  return true;
}

void PutBytes(FileRec& f, std::string_view bytes) {
  if (f.errorState || bytes.empty()) return;
  std::size_t put = 0;
  const int error = f.host->Write(f.handle, bytes.data(), bytes.size(), put);
  f.written += put;
  if (error != 0) EnterErrorState(f, WriteFailure(error), error);
}

int StartWriting(FileRec& f) {
  bool replacing = false;
  if (const int error = StartReplacement(f, replacing)) return error;
  if (replacing || f.newFlag) return 0;
  // Written in place: the older file is emptied before anything is written
  // over it, so that a run failing halfway leaves no old tail behind,
  // however that tail ends.
  std::uint64_t size = 0;
  int error = f.host->Size(f.handle, size);
  if (error == 0 && size > 0) error = f.host->Truncate(f.handle, 0);
  return error;
}

}  // namespace ostrel
