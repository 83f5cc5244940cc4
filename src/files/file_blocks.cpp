#include "files/file_blocks.h"

#include <cerrno>

#include "files/file_replacement.h"
#include "files/host_failures.h"

namespace ostrel {
namespace {

// Reads the block that starts at `position`; seeks only when the host is
// elsewhere.
bool LoadBlock(FileRec& f, std::uint64_t position) {
  const std::uint64_t hostAt = f.blockLoaded ? f.blockStart + f.valid : 0;
  f.blockLoaded = true;
  f.blockStart = position;
  f.valid = 0;
  f.next = 0;
  if (position != hostAt) {
    if (const int error = f.host->Seek(f.handle, position)) {
      EnterErrorState(f, resFailed, error);
      return false;
    }
  }
  if (const int error = f.host->Read(f.handle, f.block.data(), BlockSize, f.valid)) {
    f.valid = 0;
    EnterErrorState(f, resFailed, error);
    return false;
  }
  f.lastBlock = f.valid < BlockSize;
  return true;
}

}  // namespace

void EnterErrorState(FileRec& f, FileResult result, int error) {
  f.errorState = true;
  f.result = result;
  f.hostError = error;
}

int NextByte(FileRec& f) {
  if (f.errorState) return -1;
  if (f.next == f.valid) {
    // A block shorter than BlockSize is the last one.
    if (f.blockLoaded && f.lastBlock) return -1;
    if (!LoadBlock(f, f.blockLoaded ? f.blockStart + f.valid : 0) || f.valid == 0) return -1;
  }
  return static_cast<unsigned char>(f.block[f.next++]);
}

void StepBack(FileRec& f) {
  if (f.errorState) return;
  if (f.next > 0) {
    --f.next;
  } else if (f.blockLoaded && f.blockStart > 0) {
    LoadBlock(f, f.blockStart - 1);
  }
}

void PutByte(FileRec& f, char byte) {
  if (f.errorState) return;
  if (f.valid == BlockSize && !FlushBlock(f)) return;
  f.block[f.valid++] = byte;
}

bool EnterWriting(FileRec& f) {
  if (!f.isOpen || f.mode == FileMode::kReading) {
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
  if (!FlushBlock(f) || bytes.empty()) return;
  std::size_t put = 0;
  const int error = f.host->Write(f.handle, bytes.data(), bytes.size(), put);
  f.blockStart += put;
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

bool FlushBlock(FileRec& f) {
  if (f.errorState) return false;
  std::size_t put = 0;
  const int error = f.valid == 0 ? 0 : f.host->Write(f.handle, f.block.data(), f.valid, put);
  f.blockStart += put;
  f.valid = 0;
  if (error != 0) {
    EnterErrorState(f, WriteFailure(error), error);
    return false;
  }
  return true;
}

}  // namespace ostrel
