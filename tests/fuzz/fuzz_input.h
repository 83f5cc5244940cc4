// The fuzz bytes taken apart into the choices a check makes. Past the end
// every choice reads as 0, so any input, the empty one included, is a case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ostrel::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ == size_; }
  std::size_t Left() const { return size_ - at_; }

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  char Char() { return static_cast<char>(Byte()); }
  // A value in [0, limit), limit at most 65536.
  std::size_t Below(std::size_t limit) {
    const std::size_t raw = limit > 256 ? (std::size_t{Byte()} << 8 | Byte()) : Byte();
    return limit == 0 ? 0 : raw % limit;
  }
  // Up to `most` of the remaining bytes.
  std::string Bytes(std::size_t most) {
    const std::size_t count = most < Left() ? most : Left();
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A check's verdict: false, with the reason on standard error.
inline bool Mismatch(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  return false;
}

}  // namespace ostrel::fuzz
