#include "platform/mapped_input.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/host_files.h"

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

// A read of a mapped page past the file's new end raises SIGBUS on the
// thread that read. Jumping out of the handler would leave the reader's
// objects torn, so the handler maps zero pages over the rest of the view
// (one system call, no lock of the library) and notes it: the read runs
// again and finds zeros, and the run fails for the note before the output
// is put in place. A SIGBUS outside the view takes its default action.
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

std::optional<Error> MappedInput::Map(std::intptr_t file, std::uint64_t size) {
  Unmap();
  if (size == 0) return std::nullopt;
  if (size > SIZE_MAX) return HostFailure(EFBIG);
  void* mapped = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE,
                      static_cast<int>(file), 0);
  if (mapped == MAP_FAILED) return HostFailure(errno);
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
  return std::nullopt;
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
