// Fresh memory backed on helper threads ahead of the reading that fills it.
#pragma once

#include <cstddef>

#include "run/helper_thread.h"

namespace ostrel {

// A fault for each page as the reading first writes it costs more than the
// reading itself: the system must find and clear the page under the reader.
// The threads have the system back [block, block + size) a few MiB at a
// time, from the start, while the reading goes on. They never write to it.
class PageBacking {
 public:
  PageBacking(char* block, std::size_t size, int threads);
  ~PageBacking();  // waits for the threads; the block may go then
  PageBacking(const PageBacking&) = delete;
  PageBacking& operator=(const PageBacking&) = delete;

 private:
  void Work();

  char* const block_;
  const std::size_t size_;
  std::size_t next_ = 0;  // under the helpers' lock: the start of the next stretch
  HelperThread helpers_;  // last: they end before the rest goes
};

}  // namespace ostrel
