#include "platform/host_chunk.h"

#include <cstring>
#include <new>

#include "interfaces/text_piece.h"

namespace ostrel::platform {

// A chunk is one text piece: text_piece.h says why that size.
constexpr std::size_t kChunkSize = kTextPieceSize;

void HostChunk::Start(bool writesBehind) {
  writesBehind_ = writesBehind;
  if (writesBehind_) bytes_.reset(new (std::nothrow) char[kChunkSize]);
  if (!bytes_) writesBehind_ = false;
}

int HostChunk::Settle(DirectFile& file) {
  if (waiting_ == 0) return 0;
  std::size_t put = 0;
  const int error = file.Write(bytes_.get(), waiting_, put);
  waiting_ = 0;
  return error;
}

int HostChunk::Write(DirectFile& file, const char* bytes, std::size_t size, std::size_t& put) {
  put = 0;
  if (!writesBehind_) return file.Write(bytes, size, put);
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
