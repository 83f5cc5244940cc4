#include "platform/mapped_input.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/host_files.h"

namespace ostrel::platform {
namespace {

// The view that the handler may mend, and whether it had to.
std::atomic<char*> mappedBase{nullptr};
std::atomic<std::size_t> mappedSize{0};
std::atomic<bool> gotShorter{false};
void* handlerHandle = nullptr;

// A page of the view that cannot be read in (the file shrank, the medium
// went away) raises EXCEPTION_IN_PAGE_ERROR. As on POSIX, zeroed memory
// takes the view's place, the read runs again and finds zeros, and the run
// fails for the note.
LONG CALLBACK MendUnreadableView(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  if (record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR || record->NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  char* const base = mappedBase.load();
  const std::size_t size = mappedSize.load();
  char* const at = reinterpret_cast<char*>(record->ExceptionInformation[1]);
  if (base == nullptr || at < base || at >= base + size) return EXCEPTION_CONTINUE_SEARCH;
  // Only the first thread to come replaces the view; the others find zeros.
  char* expected = base;
  if (mappedBase.compare_exchange_strong(expected, nullptr)) {
    UnmapViewOfFile(base);
    if (VirtualAlloc(base, size, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) == nullptr) {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    gotShorter.store(true);
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

MappedInput::~MappedInput() { Unmap(); }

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
  char* expected = base_;
  if (mappedBase.compare_exchange_strong(expected, nullptr)) {
    UnmapViewOfFile(base_);
  } else {
    VirtualFree(base_, 0, MEM_RELEASE);  // the handler put zeros in the view's place
  }
  base_ = nullptr;
  size_ = 0;
}

}  // namespace ostrel::platform
