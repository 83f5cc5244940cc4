#include "platform/signals.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace ostrel::platform {
namespace {

volatile std::sig_atomic_t pendingSignal = 0;

extern "C" void NoteSignal(int signal) {
  if (pendingSignal == 0) pendingSignal = signal;
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read waiting for a key returns with EINTR, and the
  // reader looks at the pending signal.
  action.sa_flags = 0;
  for (int signal : kEndingSignals) sigaction(signal, &action, nullptr);
}

int PendingSignal() { return pendingSignal; }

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
