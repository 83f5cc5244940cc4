// Waiting for another thread that is expected to answer within a fraction of
// a millisecond. A thread that sleeps on a condition variable is woken by the
// system, and on a virtual machine whose processors are shared that can take
// longer than the wait itself; looking again for a short while first keeps
// both threads running.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/signals.h"

namespace ostrel::platform {

// Longer than one hand-over of a piece takes, short enough to cost little
// when the other thread is busy for long, as while the system empties a file.
inline constexpr std::chrono::microseconds kSpinTime{200};

// Looks at `ready` again and again for up to kSpinTime, the lock let go in
// between; whether it became true.
template <typename Ready>
bool SpinFor(std::unique_lock<std::mutex>& lock, Ready& ready) {
  if (ready()) return true;
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  do {
    lock.unlock();
    for (int i = 0; i < 32; ++i) {
#if defined(__SSE2__)
      _mm_pause();  // lets the processor's other work, and the other thread, go first
#endif
    }
    lock.lock();
    if (ready()) return true;
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

// condition_variable::wait(lock, ready), after SpinFor.
template <typename Ready>
void SpinThenWait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                  Ready ready) {
  if (!SpinFor(lock, ready)) changed.wait(lock, ready);
}

// How often a wait that a signal must cut short looks at the pending signal.
// Handlers only note the signal, so nothing wakes the wait for it.
inline constexpr std::chrono::milliseconds kSignalLookTime{20};

// As SpinThenWait, but gives up when a signal that ends the run has come:
// false then, true once `ready`.
template <typename Ready>
bool SpinThenWaitUnlessSignalled(std::unique_lock<std::mutex>& lock,
                                 std::condition_variable& changed, Ready ready) {
  if (SpinFor(lock, ready)) return true;
  while (!ready()) {
    if (PendingSignal() != 0) return false;
    changed.wait_for(lock, kSignalLookTime);
  }
  return true;
}

}  // namespace ostrel::platform
