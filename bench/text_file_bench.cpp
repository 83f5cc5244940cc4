// Throughput of the text format's block forms, as the run uses them: 64 KiB
// of record lines at a time, on a host that keeps the file in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "platform/host_files.h"
#include "text/line_end.h"

namespace {

using ostrel::platform::FileHandle;

// One file, held in memory; writes go to its end and are only counted, so
// the loop measures the text format, not the host.
class MemoryHost final : public ostrel::platform::HostFiles {
 public:
  std::string bytes;
  std::size_t written = 0;
  std::size_t readAt = 0;

  int Open(const std::string&, ostrel::platform::Access, FileHandle& handle) override {
    readAt = 0;
    handle = 3;
    return 0;
  }
  int Create(const std::string&, FileHandle& handle) override {
    written = 0;
    handle = 3;
    return 0;
  }
  int Read(FileHandle, char* buffer, std::size_t size, std::size_t& got) override {
    got = std::min(size, bytes.size() - readAt);
    std::memcpy(buffer, bytes.data() + readAt, got);
    readAt += got;
    return 0;
  }
  int Write(FileHandle, const char*, std::size_t size, std::size_t& put) override {
    written += size;
    put = size;
    return 0;
  }
  int Size(FileHandle, std::uint64_t& size) override {
    size = bytes.size();
    return 0;
  }
  int Truncate(FileHandle, std::uint64_t) override { return 0; }
  int Close(FileHandle) override { return 0; }
  int ListDirectory(const std::string&, std::vector<std::string>& names) override {
    names.clear();
    return 0;
  }
  // Written in place, as a device is: only the writes are measured.
  int Identify(FileHandle, ostrel::platform::FileIdentity&) override { return EINVAL; }
  int Rename(const std::string&, const std::string&) override { return EACCES; }
  int Remove(const std::string&) override { return EACCES; }
};

// Record lines of 43 characters and a line end, until `size` characters.
std::string RecordLines(std::size_t size, std::string_view lineEnd) {
  std::string text;
  const std::string record = ":10000000" + std::string(34, 'A');
  while (text.size() < size) text.append(record).append(lineEnd);
  return text;
}

constexpr std::size_t kTextSize = std::size_t{32} << 20;
constexpr std::size_t kPiece = std::size_t{64} << 10;

void BM_WriteDiskText(benchmark::State& state) {
  const std::string text = RecordLines(kTextSize, "\r\n");
  MemoryHost host;
  ostrel::UseHostFiles(host);
  for (auto _ : state) {
    ostrel::FileRec f;
    ostrel::FileLookup(f, "DK:OUT.MOT", true);
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
      ostrel::FileWriteDiskText(f, std::string_view(text).substr(at, kPiece));
    }
    ostrel::FileClose(f);
    benchmark::DoNotOptimize(host.written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_WriteDiskText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
