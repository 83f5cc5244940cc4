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

namespace ostrel::platform {

// Longer than one hand-over of a piece takes, short enough to cost little
// when the other thread is busy for long, as while the system empties a file.
inline constexpr std::chrono::microseconds kSpinTime{200};

// condition_variable::wait(lock, ready), after looking at `ready` again and
// again for up to kSpinTime, the lock let go in between.
template <typename Ready>
void SpinThenWait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                  Ready ready) {
  if (ready()) return;
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  do {
    lock.unlock();
    for (int i = 0; i < 32; ++i) {
#if defined(__SSE2__)
      _mm_pause();  // lets the processor's other work, and the other thread, go first
#endif
    }
    lock.lock();
    if (ready()) return;
  } while (std::chrono::steady_clock::now() < until);
  changed.wait(lock, ready);
}

}  // namespace ostrel::platform
