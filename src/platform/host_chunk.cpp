#include "platform/host_chunk.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "interfaces/text_piece.h"

namespace ostrel::platform {

// A chunk is one text piece: text_piece.h says why that size.
constexpr std::size_t kChunkSize = kTextPieceSize;

void HostChunk::Start(bool readsAhead, bool writesBehind) {
  readsAhead_ = readsAhead;
  writesBehind_ = readsAhead && writesBehind;
  if (readsAhead_) bytes_.reset(new (std::nothrow) char[kChunkSize]);
  if (!bytes_) readsAhead_ = writesBehind_ = false;
}

int HostChunk::Settle(DirectFile& file) {
  if (waiting_ > 0) {
    std::size_t put = 0;
    const int error = file.Write(bytes_.get(), waiting_, put);
    waiting_ = 0;
    if (error != 0) return error;
  }
  if (next_ < end_) {
    const std::size_t back = end_ - next_;
    next_ = end_ = 0;
    return file.MoveBack(back);
  }
  next_ = end_ = 0;
  return 0;
}

int HostChunk::Read(DirectFile& file, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (!readsAhead_) return file.Read(buffer, size, got);
  if (waiting_ > 0) {
    if (const int error = Settle(file)) return error;
  }
  while (got < size) {
    if (next_ == end_) {
      // What fills half a chunk or more goes straight to the caller.
      if (size - got >= kChunkSize / 2) {
        std::size_t direct = 0;
        const int error = file.Read(buffer + got, size - got, direct);
        got += direct;
        return error;
      }
      next_ = end_ = 0;
      if (const int error = file.Read(bytes_.get(), kChunkSize, end_)) {
        end_ = 0;
        return error;
      }
      if (end_ == 0) break;  // the end of the file
    }
    const std::size_t n = std::min(size - got, end_ - next_);
    std::memcpy(buffer + got, bytes_.get() + next_, n);
    next_ += n;
    got += n;
  }
  return 0;
}

int HostChunk::Write(DirectFile& file, const char* bytes, std::size_t size, std::size_t& put) {
  put = 0;
  if (!writesBehind_) {
    if (const int error = Settle(file)) return error;
    return file.Write(bytes, size, put);
  }
  if (next_ < end_) {
    if (const int error = Settle(file)) return error;
  }
  // A caller's piece of half a chunk or more gains nothing from being
  // gathered, and goes to the file from where it stands.
  if (size >= kChunkSize / 2 || size > kChunkSize - waiting_) {
    // What waits goes to the file now, and maybe this piece after it.
    file.WillWrite(waiting_ + size);
    if (const int error = Settle(file)) return error;
    if (size >= kChunkSize / 2) return file.Write(bytes, size, put);
  }
  std::memcpy(bytes_.get() + waiting_, bytes, size);
  waiting_ += size;
  put = size;
  return 0;
}

}  // namespace ostrel::platform
