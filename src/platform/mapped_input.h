// A regular input file mapped read-only: its bytes as one view, read where
// they stand in the system's cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "interfaces/error.h"

namespace ostrel::platform {

class MappedInput {
 public:
  MappedInput() = default;
  MappedInput(const MappedInput&) = delete;
  MappedInput& operator=(const MappedInput&) = delete;
  ~MappedInput() { Unmap(); }

  // The first `size` bytes of the open file (a descriptor, or a Windows
  // HANDLE); why not, and the caller reads the file instead. An empty file
  // has an empty view. One input is mapped at a time.
  std::optional<Error> Map(std::intptr_t file, std::uint64_t size);

  std::string_view Bytes() const { return {base_, size_}; }

  // The file got shorter while it was mapped: the part it lost reads as
  // zeros, and the run must fail.
  bool GotShorter() const;

 private:
  void Unmap();
  char* base_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace ostrel::platform
