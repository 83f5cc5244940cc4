#include "platform/mapped_input.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace ostrel::platform {
namespace {

// The mapping that the handler may mend, and whether it had to. Atomics
// that are always lock-free, so that a handler may use them.
std::atomic<char*> mappedBase{nullptr};
std::atomic<std::size_t> mappedSize{0};
std::atomic<bool> gotShorter{false};
std::atomic<std::size_t> pageSize{4096};  // had before the handler may need it
static_assert(std::atomic<char*>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);

struct sigaction previousAction {};

// A read of a mapped page past the file's end, once it got shorter, raises
// SIGBUS on the thread that read. Any thread may be reading the mapping,
// inside the check or the rewriting, between objects with destructors, so
// jumping out of the handler would leave their state torn. Instead the
// handler puts anonymous zero pages in place of the rest of the mapping
// and notes it: mmap with MAP_FIXED is one system call and takes no lock
// of the library (POSIX does not list it as safe in a handler; on Linux it
// is a plain call, as is sigaction, which is listed). The read that
// faulted is then run again and finds zeros, as does every later one. The run reads on to the end of its
// stage, which its bounds keep finite, and then fails for the note, before
// the output is put in place. A SIGBUS outside the mapping takes its
// default action, as it would have without the handler.
extern "C" void MendShortenedMapping(int signal, siginfo_t* info, void*) {
  char* const base = mappedBase.load();
  const std::size_t size = mappedSize.load();
  char* const at = static_cast<char*>(info->si_addr);
  if (base == nullptr || at < base || at >= base + size) {
    sigaction(signal, &previousAction, nullptr);
    return;  // the fault comes again, and the default action ends the process
  }
  const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(at) &
                              ~static_cast<std::uintptr_t>(pageSize.load() - 1);
  const std::size_t rest =
      static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(base) + size - from);
  void* zeros = mmap(reinterpret_cast<void*>(from), rest, PROT_READ,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (zeros == MAP_FAILED) {
    sigaction(signal, &previousAction, nullptr);
    return;
  }
  gotShorter.store(true);
}

}  // namespace

MappedInput::~MappedInput() { Unmap(); }

int MappedInput::Map(std::intptr_t file, std::uint64_t size) {
  Unmap();
  if (size == 0) return 0;
  if (size > SIZE_MAX) return EFBIG;
  void* mapped = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE,
                      static_cast<int>(file), 0);
  if (mapped == MAP_FAILED) return errno;
  base_ = static_cast<char*>(mapped);
  size_ = static_cast<std::size_t>(size);
  pageSize.store(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
  gotShorter.store(false);
  mappedSize.store(size_);
  mappedBase.store(base_);
  struct sigaction action {};
  action.sa_sigaction = MendShortenedMapping;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGBUS, &action, &previousAction);
  return 0;
}

bool MappedInput::GotShorter() const { return base_ != nullptr && gotShorter.load(); }

void MappedInput::Unmap() {
  if (base_ == nullptr) return;
  sigaction(SIGBUS, &previousAction, nullptr);
  mappedBase.store(nullptr);
  munmap(base_, size_);
  base_ = nullptr;
  size_ = 0;
}

}  // namespace ostrel::platform
