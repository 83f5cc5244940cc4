#include "platform/mapped_input.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/host_files.h"

namespace ostrel::platform {
namespace {

// The view that the handler may mend, and whether zeros took its place.
std::atomic<char*> mappedBase{nullptr};
std::atomic<std::size_t> mappedSize{0};
std::atomic<bool> gotShorter{false};
void* handlerHandle = nullptr;

// A page of the view that cannot be read in (the file shrank, the medium
// went away) raises EXCEPTION_IN_PAGE_ERROR; wine raises an access
// violation. As on POSIX, zeroed memory takes the view's place, the read
// runs again and finds zeros, and the run fails for the note.
LONG CALLBACK MendUnreadableView(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  const DWORD code = record->ExceptionCode;
  if ((code != EXCEPTION_IN_PAGE_ERROR && code != EXCEPTION_ACCESS_VIOLATION) ||
      record->NumberParameters < 2 || record->ExceptionInformation[0] != 0) {
    return EXCEPTION_CONTINUE_SEARCH;  // not a read
  }
  char* const base = mappedBase.load();
  const std::size_t size = mappedSize.load();
  char* const at = reinterpret_cast<char*>(record->ExceptionInformation[1]);
  if (base == nullptr || at < base || at >= base + size) return EXCEPTION_CONTINUE_SEARCH;
  // The first thread to come replaces the view; the others run their read
  // again until the zeros are there.
  bool replaced = false;
  if (gotShorter.compare_exchange_strong(replaced, true)) {
    UnmapViewOfFile(base);
    if (VirtualAlloc(base, size, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) == nullptr) {
      return EXCEPTION_CONTINUE_SEARCH;
    }
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

std::optional<Error> MappedInput::Map(std::intptr_t file, std::uint64_t size) {
  Unmap();
  if (size == 0) return std::nullopt;
  if (size > SIZE_MAX) return HostFailure(EFBIG);
  HANDLE mapping = CreateFileMappingW(reinterpret_cast<HANDLE>(file), nullptr, PAGE_READONLY,
                                      0, 0, nullptr);
  if (mapping == nullptr) return HostFailure(EINVAL);
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
  CloseHandle(mapping);  // the view keeps the mapping
  if (view == nullptr) return HostFailure(ENOMEM);
  base_ = static_cast<char*>(view);
  size_ = static_cast<std::size_t>(size);
  gotShorter.store(false);
  mappedSize.store(size_);
  mappedBase.store(base_);
  if (handlerHandle == nullptr) handlerHandle = AddVectoredExceptionHandler(1, MendUnreadableView);
  return std::nullopt;
}

bool MappedInput::GotShorter() const { return base_ != nullptr && gotShorter.load(); }

void MappedInput::Unmap() {
  if (base_ == nullptr) return;
  mappedBase.store(nullptr);
  if (gotShorter.load()) {
    VirtualFree(base_, 0, MEM_RELEASE);
  } else {
    UnmapViewOfFile(base_);
  }
  base_ = nullptr;
  size_ = 0;
}

}  // namespace ostrel::platform
