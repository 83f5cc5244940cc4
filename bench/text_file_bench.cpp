// Throughput of the text format's block forms, as the run uses them: 64 KiB
// of record lines at a time, on a host that keeps the file in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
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

  ostrel::Result<FileHandle> Open(const std::string&, ostrel::platform::Access) override {
    readAt = 0;
    return 3;
  }
  ostrel::Result<FileHandle> Create(const std::string&) override {
    written = 0;
    return 3;
  }
  ostrel::Result<std::size_t> Read(FileHandle, char* buffer, std::size_t size) override {
    const std::size_t got = std::min(size, bytes.size() - readAt);
    std::memcpy(buffer, bytes.data() + readAt, got);
    readAt += got;
    return got;
  }
  std::optional<ostrel::Error> Write(FileHandle, const char*, std::size_t size) override {
    written += size;
    return std::nullopt;
  }
  ostrel::Result<std::uint64_t> Size(FileHandle) override { return std::uint64_t{bytes.size()}; }
  std::optional<ostrel::Error> Truncate(FileHandle, std::uint64_t) override { return std::nullopt; }
  std::optional<ostrel::Error> Close(FileHandle) override { return std::nullopt; }
  ostrel::Result<std::vector<std::string>> ListDirectory(const std::string&) override {
    return std::vector<std::string>{};
  }
  // Written in place, as a device is: only the writes are measured.
  ostrel::Result<ostrel::platform::FileIdentity> Identify(FileHandle) override {
    return ostrel::platform::HostFailure(EINVAL);
  }
  std::optional<ostrel::Error> Rename(const std::string&, const std::string&) override {
    return ostrel::platform::HostFailure(EACCES);
  }
  std::optional<ostrel::Error> Remove(const std::string&) override {
    return ostrel::platform::HostFailure(EACCES);
  }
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
