#include "run/part_threads.h"

namespace ostrel {

PartThreads::PartThreads(WorkerPool& pool, int helpers) : helpers_(pool) {
  for (int i = 0; i < helpers; ++i) {
    if (!helpers_.Start([this] { Work(); })) break;
    ++width_;
  }
}

PartThreads::~PartThreads() { helpers_.Stop(); }

void PartThreads::RunParts(std::size_t count, const std::function<void(std::size_t)>& part) {
  // Waking the helpers for a single part costs more than it saves.
  if (count == 1) {
    part(0);
    return;
  }
  std::unique_lock lock(helpers_.mutex);
  part_ = &part;
  count_ = count;
  next_ = done_ = 0;
  helpers_.changed.notify_all();
  TakeParts(lock);
  helpers_.Wait(lock, [&] { return done_ == count_; });
  part_ = nullptr;
  count_ = next_ = done_ = 0;
}

void PartThreads::TakeParts(std::unique_lock<std::mutex>& lock) {
  while (next_ < count_) {
    const std::size_t index = next_++;
    const std::function<void(std::size_t)>& part = *part_;
    lock.unlock();
    part(index);
    lock.lock();
    if (++done_ == count_) helpers_.changed.notify_all();
  }
}

void PartThreads::Work() {
  std::unique_lock lock(helpers_.mutex);
  for (;;) {
    helpers_.Wait(lock, [&] { return next_ < count_ || helpers_.Stopping(); });
    if (helpers_.Stopping()) return;
    TakeParts(lock);
  }
}

}  // namespace ostrel
