// A PartRunner on the run's pool of workers.
#pragma once

#include <cstddef>
#include <functional>

#include "interfaces/part_runner.h"
#include "run/worker_pool.h"

namespace ostrel {

// Up to `helpers` workers of `pool`, and the calling thread, take the parts
// of each RunParts in turn. The caller does all the parts that no free
// worker takes.
class PartThreads final : public PartRunner {
 public:
  PartThreads(WorkerPool& pool, int helpers);

  std::size_t Width() const override { return width_; }
  void RunParts(std::size_t count, const std::function<void(std::size_t)>& part) override;

 private:
  WorkerPool& pool_;
  std::size_t width_ = 1;
};

}  // namespace ostrel
