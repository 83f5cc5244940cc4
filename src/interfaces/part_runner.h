// Parts of work that do not depend on one another, done side by side.
#pragma once

#include <cstddef>
#include <functional>

namespace ostrel {

class PartRunner {
 public:
  virtual ~PartRunner() = default;
  // How many parts it does at once, the calling thread's among them.
  virtual std::size_t Width() const = 0;
  // part(i) for each i below `count`, in any order, on any of its threads;
  // parts must not throw.
  virtual void RunParts(std::size_t count, const std::function<void(std::size_t)>& part) = 0;
};

}  // namespace ostrel
