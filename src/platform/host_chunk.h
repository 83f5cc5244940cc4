// A handle's chunk: write-behind in front of a regular file, so that the
// system sees few large writes however small the caller's are. Reads go
// to the file as they are asked: a pipe's reading asks for large pieces.
// It makes no calls itself: it writes through the handle's DirectFile,
// which the POSIX host files give it.
#pragma once

#include <cstddef>
#include <memory>

namespace ostrel::platform {

// One handle's calls straight to its file, beneath the chunk. Each answers
// 0 or an errno value.
class DirectFile {
 public:
  // As HostFiles::Write.
  virtual int Write(const char* bytes, std::size_t size, std::size_t& put) = 0;
  // Told before the chunk's writes go to the file: `size` bytes from the
  // position, what waited and maybe the caller's piece after it. A large
  // output is preallocated here.
  virtual void WillWrite(std::size_t size) = 0;

 protected:
  ~DirectFile() = default;
};

// Every call answers as though it had gone to the file at once, with one
// exception: a write that fails when the bytes waiting go out (a full disk)
// is answered by the call that sends them (a write, or Settle).
class HostChunk {
 public:
  // Set up at the handle's first write. Without memory for the chunk, the
  // writes go to the file directly.
  void Start(bool writesBehind);

  int Write(DirectFile& file, const char* bytes, std::size_t size, std::size_t& put);
  // Brings the file to where the caller stands: the bytes waiting are
  // written.
  int Settle(DirectFile& file);

 private:
  bool writesBehind_ = false;
  std::unique_ptr<char[]> bytes_;  // left uninitialised: a small file touches little of it
  std::size_t waiting_ = 0;        // bytes_[0, waiting_) are not yet written
};

}  // namespace ostrel::platform
