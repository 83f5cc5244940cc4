// A handle's chunk: read-ahead and write-behind in front of a regular file,
// so that the system sees few large calls however small the caller's
// blocks are. It makes no calls itself: it reads and writes through the
// handle's DirectFile, which the POSIX host files give it.
#pragma once

#include <cstddef>
#include <memory>

namespace ostrel::platform {

// One handle's calls straight to its file, beneath the chunk. Each answers
// 0 or an errno value.
class DirectFile {
 public:
  // As HostFiles::Read and HostFiles::Write.
  virtual int Read(char* buffer, std::size_t size, std::size_t& got) = 0;
  virtual int Write(const char* bytes, std::size_t size, std::size_t& put) = 0;
  // Moves the position back over `count` bytes read ahead and not delivered.
  virtual int MoveBack(std::size_t count) = 0;
  // Told before the chunk's writes go to the file: `size` bytes from the
  // position, what waited and maybe the caller's piece after it. A large
  // output is preallocated here.
  virtual void WillWrite(std::size_t size) = 0;

 protected:
  ~DirectFile() = default;
};

// Every call answers as though it had gone to the file at once, with one
// exception: a write that fails when the bytes waiting go out (a full disk)
// is answered by the call that sends them (a read, a write, or Settle).
class HostChunk {
 public:
  // Set up at the handle's first read or write: a regular file is read
  // ahead, and written behind too when the handle may write. Without memory
  // for the chunk, the calls go to the file directly.
  void Start(bool readsAhead, bool writesBehind);
  bool ReadsAhead() const { return readsAhead_; }

  int Read(DirectFile& file, char* buffer, std::size_t size, std::size_t& got);
  int Write(DirectFile& file, const char* bytes, std::size_t size, std::size_t& put);
  // Brings the file to where the caller stands: bytes waiting are written
  // and bytes read ahead are given back.
  int Settle(DirectFile& file);

 private:
  bool readsAhead_ = false;
  bool writesBehind_ = false;
  std::unique_ptr<char[]> bytes_;  // left uninitialised: a small file touches little of it
  std::size_t next_ = 0;     // read-ahead: bytes_[next_, end_) are not yet delivered
  std::size_t end_ = 0;
  std::size_t waiting_ = 0;  // write-behind: bytes_[0, waiting_) are not yet written
};

}  // namespace ostrel::platform
