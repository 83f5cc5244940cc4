#include "platform/signals.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace ostrel::platform {
namespace {

// Lock-free, so that a handler may set it.
std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void NoteSignal(int signal) {
  int none = 0;
  pendingSignal.compare_exchange_strong(none, signal);
}

// SIGPIPE too: a reader gone ends the run as SIGTERM does, after the files' cleanup.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART in sa_flags: a wait for a key ends with EINTR.
  for (int signal : kEndingSignals) sigaction(signal, &action, nullptr);
  // Past `ulimit -f` a write fails with EFBIG, reported, not a silent end.
  std::signal(SIGXFSZ, SIG_IGN);
}

int PendingSignal() { return pendingSignal.load(); }

void KeepSignalsFromThisThread() {
  sigset_t ending;
  sigemptyset(&ending);
  // SIGPIPE comes to the thread whose write found no reader, a helper too.
  for (int signal : kEndingSignals) {
    if (signal != SIGPIPE) sigaddset(&ending, signal);
  }
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
}

void RaiseWithDefaultAction(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  std::raise(signal);
  std::_Exit(1);  // only when the default action does not end the process
}

}  // namespace ostrel::platform
