// Memory for a large text, placed so that the host can back it with its
// large pages.
#pragma once

#include <cstddef>
#include <memory>

namespace ostrel {

// Gives back the memory of LargeChars, however it was had.
struct FreeLargeChars {
  bool onLargePages = false;
  void operator()(char* chars) const;
};
using LargeChars = std::unique_ptr<char[], FreeLargeChars>;

// Room for `capacity` characters, left uninitialised; throws bad_alloc
// when there is none. A block of a MiB or more starts on a large page and
// ends on the last of its large pages, so that the host can back all of it
// with them: where the system placed it, it missed them in about half the
// runs. The pages past the text are never touched, so they take no memory.
LargeChars AllocateLargeChars(std::size_t capacity);

}  // namespace ostrel
