// A PartRunner on helper threads.
#pragma once

#include <cstddef>
#include <functional>

#include "interfaces/part_runner.h"
#include "run/helper_thread.h"

namespace ostrel {

// Up to `helpers` workers of `pool`, and the calling thread, take the parts
// of each RunParts in turn. Without workers to be had the caller does them
// all.
class PartThreads final : public PartRunner {
 public:
  PartThreads(WorkerPool& pool, int helpers);
  ~PartThreads() override;
  PartThreads(const PartThreads&) = delete;
  PartThreads& operator=(const PartThreads&) = delete;

  std::size_t Width() const override { return width_; }
  void RunParts(std::size_t count, const std::function<void(std::size_t)>& part) override;

 private:
  void Work();
  // Does parts while any are left; under the lock, which it gives up
  // while a part runs.
  void TakeParts(std::unique_lock<std::mutex>& lock);

  std::size_t width_ = 1;
  // Under the helpers' lock: the parts of the RunParts under way.
  const std::function<void(std::size_t)>* part_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t done_ = 0;
  HelperThread helpers_;  // last: they end before the rest goes
};

}  // namespace ostrel
