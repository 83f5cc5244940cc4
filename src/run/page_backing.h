// Fresh memory backed on helper threads ahead of the code that fills it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "run/helper_thread.h"

namespace ostrel {

// A fault for each page as the reading first writes it costs more than the
// reading itself: the system must find and clear the page under the reader.
// The threads have the system back the blocks a large page at a time, in
// order, from the start of the first, while the reading goes on. They
// never write to them.
class PageBacking {
 public:
  PageBacking(std::vector<std::span<char>> blocks, WorkerPool& pool, int threads);
  ~PageBacking();  // waits for the threads; the blocks may go then
  PageBacking(const PageBacking&) = delete;
  PageBacking& operator=(const PageBacking&) = delete;

 private:
  void Work();

  std::vector<std::span<char>> blocks_;  // the empty ones left out
  // Under the helpers' lock: whether every thread has been started, and
  // the next stretch, as a block and an offset in it.
  bool started_ = false;
  std::size_t block_ = 0;
  std::size_t next_ = 0;
  HelperThread helpers_;  // last: they end before the rest goes
};

}  // namespace ostrel
