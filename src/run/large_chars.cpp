/*
 * The deleter of each block records which form of new made it, as aligned memory must go back
 * through the aligned delete.
 */
#include "run/large_chars.h"

#include <cstdint>
#include <new>

#include "platform/memory_advice.h"

namespace ostrel {
namespace {

constexpr std::size_t kLargePagesFrom = std::size_t{1} << 20;

}  // namespace

void FreeLargeChars::operator()(char* chars) const {
  if (onLargePages) {
    ::operator delete[](chars, std::align_val_t{platform::kLargePageSize});
  } else {
    delete[] chars;
  }
}

LargeChars AllocateLargeChars(std::size_t capacity) {
  constexpr std::size_t page = platform::kLargePageSize;
  // Above SIZE_MAX - page the rounding below could wrap to a small size.
  if (capacity < kLargePagesFrom || capacity > SIZE_MAX - page) {
    LargeChars chars(new char[capacity], FreeLargeChars{false});
    platform::AdviseFilledOnce(chars.get(), capacity);
    return chars;
  }
  // With pages of 2 MiB, 3 MiB becomes 4 MiB and 4 MiB stays.
  const std::size_t rounded = (capacity + page - 1) / page * page;
  LargeChars chars(static_cast<char*>(::operator new[](rounded, std::align_val_t{page})),
                   FreeLargeChars{true});
  platform::AdviseFilledOnce(chars.get(), rounded);
  return chars;
}

}  // namespace ostrel
