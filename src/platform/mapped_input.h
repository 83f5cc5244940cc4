// A regular input file mapped read-only: its bytes as one view, read where
// they stand in the system's cache. The POSIX form and the Windows one
// (mapped_input_windows.cpp) are chosen by CMake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel::platform {

class MappedInput {
 public:
  MappedInput() = default;
  MappedInput(const MappedInput&) = delete;
  MappedInput& operator=(const MappedInput&) = delete;
  ~MappedInput();

  // Maps the first `size` bytes of the open file `file` (a descriptor, or a
  // Windows HANDLE). 0, or the errno of why it cannot be: the caller then
  // reads the file instead. An empty file has no mapping: its view is
  // empty. One input is mapped at a time.
  int Map(std::intptr_t file, std::uint64_t size);

  std::string_view Bytes() const { return {base_, size_}; }

  // The file got shorter while it was mapped: a read of the part it lost
  // found zeros instead of failing the process, and the run must fail.
  bool GotShorter() const;

 private:
  void Unmap();
  char* base_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace ostrel::platform
