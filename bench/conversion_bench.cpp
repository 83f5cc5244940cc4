// Throughput of the conversion as the run does it: the check, then
// RewriteRecords, on a text held in memory with LF line ends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/hex_record.h"
#include "conversion/record_layout.h"
#include "conversion/record_rewriting.h"
#include "interfaces/text_piece.h"
#include "conversion/shared_check.h"
#include "run/worker_pool.h"
#include "run/rewriting_threads.h"

namespace {

constexpr char kEolChar = '\n';  // the text ends its lines as a file does

constexpr char kHex[] = "0123456789ABCDEF";

void AppendByte(std::string& text, unsigned value) {
  text += kHex[(value >> 4) & 15];
  text += kHex[value & 15];
}

// 16-byte data records with valid checksums, a type 04 record before each
// 64 KiB past the first, until the text holds at least `minSize` characters;
// then the end record.
std::string MakeHexText(std::size_t minSize) {
  std::string text;
  text.reserve(minSize + minSize / 2048 + 64);
  std::uint32_t seed = 12345;  // a fixed LCG, so every run sees the same bytes
  unsigned address = 0;
  unsigned upper = 0;
  while (text.size() < minSize) {
    if (address == 0 && text.size() > 0) {
      ++upper;
      text += ":02000004";
      AppendByte(text, upper >> 8);
      AppendByte(text, upper & 0xFF);
      AppendByte(text, (0x100 - ((6 + (upper >> 8) + (upper & 0xFF)) & 0xFF)) & 0xFF);
      text += kEolChar;
    }
    unsigned sum = 16 + (address >> 8) + (address & 0xFF);
    text += ":10";
    AppendByte(text, address >> 8);
    AppendByte(text, address & 0xFF);
    text += "00";
    for (int i = 0; i < 16; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const unsigned byte = seed >> 24;
      sum += byte;
      AppendByte(text, byte);
    }
    AppendByte(text, (0x100 - (sum & 0xFF)) & 0xFF);
    text += kEolChar;
    address = (address + 16) & 0xFFFF;
  }
  text += ":00000001FF";
  text += kEolChar;
  return text;
}

// Each record line is 44 characters: 4096 of them make the 64 KiB image.
// Each is built on first use, so a filtered run builds only what it needs.
const std::string& Input(std::int64_t which) {
  if (which == 0) {
    static const std::string small = MakeHexText(4096 * 44);
    return small;
  }
  static const std::string large = MakeHexText(std::size_t{64} << 20);
  return large;
}

// Appends into storage reserved once, so the loop measures copying, not allocation.
class StringSink final : public ostrel::TextSink {
 public:
  explicit StringSink(std::size_t capacity) { text_.reserve(capacity); }
  void Write(std::string_view chars) override { text_.append(chars); }
  void Clear() { text_.clear(); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Warnings are counted; the inputs carry none, but the callback stays live.
struct WarnCounter {
  std::size_t count = 0;
  void operator()(const ostrel::Warning&) { ++count; }
};

bool CheckOnce(benchmark::State& state, std::string_view text, WarnCounter& warnings) {
  ostrel::RecordChecker checker;
  checker.Examine(text, true, [&](const ostrel::Warning& f) { warnings(f); });
  auto fault = checker.Result().fault;
  benchmark::DoNotOptimize(fault);
  if (fault) {
    state.SkipWithError(("input refused: " + fault->message).c_str());
    return false;
  }
  return true;
}

void Finish(benchmark::State& state, std::size_t textSize, const WarnCounter& warnings) {
  if (warnings.count != 0) state.SkipWithError("the generated input drew warnings");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(textSize));
  state.counters["text_MiB"] = static_cast<double>(textSize) / (1 << 20);
}

void BM_CheckAndRewrite(benchmark::State& state) {
  const std::string& text = Input(state.range(0));
  StringSink sink(text.size() + 64);
  WarnCounter warnings;
  for (auto _ : state) {
    if (!CheckOnce(state, text, warnings)) break;
    sink.Clear();
    ostrel::RewriteRecords(text, sink);
    benchmark::DoNotOptimize(sink.Text().data());
    benchmark::ClobberMemory();
  }
  Finish(state, text.size(), warnings);
}

void BM_Check(benchmark::State& state) {
  const std::string& text = Input(state.range(0));
  WarnCounter warnings;
  for (auto _ : state) {
    if (!CheckOnce(state, text, warnings)) break;
    benchmark::ClobberMemory();
  }
  Finish(state, text.size(), warnings);
}

void BM_Rewrite(benchmark::State& state) {
  const std::string& text = Input(state.range(0));
  StringSink sink(text.size() + 64);
  for (auto _ : state) {
    sink.Clear();
    ostrel::RewriteRecords(text, sink);
    benchmark::DoNotOptimize(sink.Text().data());
    benchmark::ClobberMemory();
  }
  Finish(state, text.size(), WarnCounter{});
}

// The data laid out again in records of 16 bytes, as --record-bytes=16
// writes it: the plan, which counts the records, and the writing.
void BM_RecordLayout(benchmark::State& state) {
  const std::string& text = Input(state.range(0));
  StringSink sink(text.size() + 64);
  for (auto _ : state) {
    sink.Clear();
    const ostrel::RecordLayout layout(text, 16, 0);
    layout.WriteShare(0, sink, ostrel::AddressWidth::kS3, ostrel::LineEnds::kLf);
    benchmark::DoNotOptimize(sink.Text().data());
    benchmark::ClobberMemory();
  }
  Finish(state, text.size(), WarnCounter{});
}

// The plan alone: the walk over the records that counts them and cuts
// the shares, which the run does on one thread before the writing starts.
void BM_RecordLayoutPlan(benchmark::State& state) {
  const std::string& text = Input(state.range(0));
  for (auto _ : state) {
    const ostrel::RecordLayout layout(text, 16, 0, ostrel::kRewriteShareSize);
    benchmark::DoNotOptimize(layout.RecordCount());
  }
  Finish(state, text.size(), WarnCounter{});
}

// The check and the rewrite of the large text on four helper threads, as a
// run on a machine with more processors does them.
constexpr int kHelpers = 4;

// The whole check, its shares surveyed by the helpers, as a run does.
ostrel::RecordsChecked CheckOnThreads(std::string_view text, ostrel::RecordChecker& checker,
                                      WarnCounter& warnings) {
  {
    ostrel::WorkerPool pool(kHelpers);
    ostrel::PartThreads parts(pool, kHelpers);
    ostrel::CheckInShares(text, checker, parts, ostrel::kTextPieceSize,
                          [&](const ostrel::Warning& f) { warnings(f); });
  }
  checker.Examine(text, true, [&](const ostrel::Warning& f) { warnings(f); });
  return checker.Result();
}

void BM_CheckOnThreads(benchmark::State& state) {
  const std::string& text = Input(1);
  WarnCounter warnings;
  for (auto _ : state) {
    ostrel::RecordChecker checker;
    auto checked = CheckOnThreads(text, checker, warnings);
    benchmark::DoNotOptimize(checked);
  }
  Finish(state, text.size(), warnings);
}

void BM_RewriteOnThreads(benchmark::State& state) {
  const std::string& text = Input(1);
  ostrel::RecordChecker checker;
  WarnCounter warnings;
  const ostrel::RecordsChecked checked = CheckOnThreads(text, checker, warnings);
  StringSink sink(text.size() + 64);
  ostrel::WorkerPool pool(kHelpers);
  for (auto _ : state) {
    sink.Clear();
    ostrel::RewritingThreads(ostrel::TextShares(text, checker.ResumePoints(), checked.form,
                                                ostrel::LineEnds::kLf),
                             pool, kHelpers)
        .WriteTo(sink);
    benchmark::DoNotOptimize(sink.Text().data());
    benchmark::ClobberMemory();
  }
  Finish(state, text.size(), WarnCounter{});
}

// A record, a line of 64 MiB of A, and the end record, followed a piece
// at a time as the reading of a FIFO gives it, then looked at in shares
// with helpers or without them. The time grows with the line's length,
// not with its square.
void BM_CheckGrowingLine(benchmark::State& state) {
  static const std::string text = ":10000000000102030405060708090A0B0C0D0E0F78" +
                                  std::string(1, kEolChar) + std::string(std::size_t{64} << 20, 'A') +
                                  kEolChar + ":00000001FF" + kEolChar;
  const int helpers = static_cast<int>(state.range(0));
  WarnCounter warnings;
  for (auto _ : state) {
    ostrel::RecordChecker checker;
    auto warn = [&](const ostrel::Warning& f) { warnings(f); };
    for (std::size_t at = 0; at < text.size();) {
      at = std::min(text.size(), at + ostrel::kTextPieceSize);
      checker.Examine(std::string_view(text).substr(0, at), false, warn);
    }
    {
      ostrel::WorkerPool pool(helpers);
      ostrel::PartThreads parts(pool, helpers);
      ostrel::CheckInShares(text, checker, parts, ostrel::kTextPieceSize, warn);
    }
    checker.Examine(text, true, [&](const ostrel::Warning& f) { warnings(f); });
    benchmark::DoNotOptimize(checker.Result());
  }
  // The line of A is not a record: one warning a run says so.
  if (warnings.count != static_cast<std::size_t>(state.iterations())) {
    state.SkipWithError("the line of A drew other warnings than its own");
  }
  Finish(state, text.size(), WarnCounter{});
}

// 0: the 64 KiB image, 1: about 64 MiB of text.
BENCHMARK(BM_CheckAndRewrite)->Arg(0)->Arg(1)->ArgName("input")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Check)->Arg(0)->Arg(1)->ArgName("input")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rewrite)->Arg(0)->Arg(1)->ArgName("input")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordLayout)->Arg(0)->Arg(1)->ArgName("input")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordLayoutPlan)->Arg(0)->Arg(1)->ArgName("input")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckOnThreads)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RewriteOnThreads)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CheckGrowingLine)->Arg(0)->Arg(kHelpers)->ArgName("helpers")
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
