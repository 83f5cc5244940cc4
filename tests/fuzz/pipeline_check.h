// A whole run on an input of a few MiB, large enough that every stage has
// helpers, with pools of several workers: each must give what the run on
// the calling thread alone gives, to the byte. The fuzz bytes steer a
// generator that puts line ends, faulty lines, long lines and the end mark
// at and around the places where the stages cut the text: the blocks, the
// reading's pieces, parts and stretches, the check's and the rewrite's
// shares. The same holds under every output option.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/in_out.h"
#include "console/terminal.h"
#include "conversion/output_options.h"
#include "files/file_system.h"
#include "fuzz/fuzz_input.h"
#include "interfaces/error.h"
#include "interfaces/text_piece.h"
#include "platform/host_files.h"
#include "run/conversion_run.h"
#include "run/rewriting_threads.h"
#include "run/worker_pool.h"
#include "support/fake_console.h"
#include "support/fake_host_files.h"

namespace ostrel::fuzz {
namespace pipeline_model {

// One record's text, without a line end, added to `out`; `checksumSkew`
// makes its checksum that much off. Made in place: the generator makes a
// hundred thousand of them for each input.
inline void AppendRecord(std::string& out, unsigned type, std::uint16_t address, const std::uint8_t* data,
                         std::size_t size, bool lower, unsigned checksumSkew = 0) {
  const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  const std::size_t at = out.size();
  out.resize(at + 11 + 2 * size);
  char* to = out.data() + at;
  auto put = [&](unsigned byte) {
    *to++ = digits[byte >> 4 & 15];
    *to++ = digits[byte & 15];
  };
  unsigned sum = static_cast<unsigned>(size) + (address >> 8) + (address & 0xFF) + type;
  *to++ = ':';
  put(static_cast<unsigned>(size));
  put(address >> 8);
  put(address & 0xFF);
  put(type);
  for (std::size_t i = 0; i < size; ++i) {
    put(data[i]);
    sum += data[i];
  }
  put((256 - sum % 256 + checksumSkew) % 256);
}

inline std::string Record(unsigned type, std::uint16_t address, const std::vector<std::uint8_t>& data,
                          bool lower, unsigned checksumSkew = 0) {
  std::string record;
  AppendRecord(record, type, address, data.data(), data.size(), lower, checksumSkew);
  return record;
}

inline std::vector<std::uint8_t> Word(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The input as it is built, with the characters the reading makes of it
// counted (a CR LF is one), and the byte at which chosen characters start.
class Builder {
 public:
  explicit Builder(std::vector<std::size_t> watched) : watched_(std::move(watched)) {
    std::sort(watched_.begin(), watched_.end());
    watched_.erase(std::unique(watched_.begin(), watched_.end()), watched_.end());
  }
  explicit Builder(std::vector<std::size_t> watched, std::size_t capacity) : Builder(std::move(watched)) {
    bytes_.reserve(capacity);
  }
  void Append(std::string_view more) {
    if (more.empty()) return;
    std::size_t joined = more[0] == '\n' && !bytes_.empty() && bytes_.back() == '\r' ? 1 : 0;
    for (std::size_t at = more.find("\r\n"); at != std::string_view::npos; at = more.find("\r\n", at + 2)) {
      ++joined;
    }
    const std::size_t chars = more.size() - joined;
    if (next_ < watched_.size() && watched_[next_] < chars_ + chars) {
      for (std::size_t i = 0; i < more.size(); ++i) {
        const char previous = i > 0 ? more[i - 1] : bytes_.empty() ? '\0' : bytes_.back();
        if (more[i] == '\n' && previous == '\r') continue;
        while (next_ < watched_.size() && watched_[next_] == chars_) found_[watched_[next_++]] = bytes_.size() + i;
        ++chars_;
      }
    } else {
      chars_ += chars;
    }
    bytes_.append(more);
  }
  std::size_t Size() const { return bytes_.size(); }
  std::size_t Chars() const { return chars_; }
  // Where character `at` starts, once it is in.
  std::optional<std::size_t> ByteOfChar(std::size_t at) const {
    const auto found = found_.find(at);
    if (found == found_.end()) return std::nullopt;
    return found->second;
  }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
  std::size_t chars_ = 0;
  std::vector<std::size_t> watched_;
  std::size_t next_ = 0;
  std::map<std::size_t, std::size_t> found_;
};

// Data records in address order, with a type 04 record wherever the data
// crosses 64 KiB, so that the bulk of the text is plain data.
class Filler {
 public:
  Filler(std::size_t recordSize, int lineEnds, bool lower, std::uint8_t seed)
      : size_(recordSize), lineEnds_(lineEnds), lower_(lower), seed_(seed) {}

  // The next line, line end included, as Commit would add it.
  const std::string& Peek() const {
    if (!peeked_.empty()) return peeked_;
    if (NeedsBase()) {
      const auto upper = static_cast<std::uint32_t>(NextBase() >> 16);
      const std::uint8_t word[] = {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)};
      AppendRecord(peeked_, 4, 0, word, 2, lower_);
    } else {
      std::uint8_t data[64];
      for (std::size_t i = 0; i < size_; ++i) {
        data[i] = static_cast<std::uint8_t>(seed_ + 7 * (offset_ + i) + 13 * line_);
      }
      AppendRecord(peeked_, 0, static_cast<std::uint16_t>(offset_), data, size_, lower_);
    }
    peeked_ += LineEnd(line_);
    return peeked_;
  }
  void Commit() {
    peeked_.clear();
    if (NeedsBase()) {
      base_ = NextBase();
      offset_ = 0;
    } else {
      offset_ += size_;
    }
    ++line_;
  }
  // A base record of the text's own: the data goes on under it.
  void SetBase(bool segment, std::uint32_t value) {
    peeked_.clear();
    base_ = segment ? value << 4 : value << 16;
    offset_ = 0;
  }
  const char* LineEnd(std::size_t line) const {
    switch (lineEnds_) {
      case 0: return "\r\n";
      case 1: return "\n";
      case 2: return "\r";
      default: return line % 5 == 3 ? "\n" : line % 7 == 5 ? "\r" : "\r\n";
    }
  }
  bool Lower() const { return lower_; }

 private:
  // The data stays below 64 KiB of its base; the linear base after it
  // starts at or above where it ended, so that it stays in order.
  bool NeedsBase() const { return offset_ + size_ > 0x10000; }
  std::uint64_t NextBase() const { return (base_ + offset_ + 0xFFFF) & ~std::uint64_t{0xFFFF}; }

  std::size_t size_;
  int lineEnds_;
  bool lower_;
  std::uint8_t seed_;
  std::uint64_t base_ = 0;
  std::size_t offset_ = 0;
  std::size_t line_ = 0;
  mutable std::string peeked_;
};

// Where an event goes: `chars` characters in, then `bytes` further, then
// `delta`; its byte number `focus` stands there.
struct Place {
  std::size_t chars = 0;
  std::size_t bytes = 0;
  long delta = 0;
  double estimate = 0;  // in bytes, for the order of the events
};

struct Event {
  Place place;
  std::string text;
  std::size_t focus = 0;
  bool midLine = false;  // its text continues a line of blanks
  int base = 0;          // 2 or 4: the filler goes on under its value
  std::uint32_t baseValue = 0;
};

// The reading's cuts, the share sizes and the blocks: an event goes at
// one of them, give or take a few bytes.
inline Place ChoosePlace(FuzzInput& in, std::size_t total, double bytesPerChar) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // Where the reading once decoded its bytes: kept as a place, as the
  // seeds were made with it.
  constexpr std::size_t kDecodeStretch = std::size_t{128} << 10;
  const std::uint8_t anchor = in.Byte();
  const std::size_t index = in.Below(65536);
  const std::uint8_t nudge = in.Byte();
  long delta = static_cast<long>(nudge & 0x7F) - 64;
  if (nudge & 0x80) delta *= 97;
  auto nth = [&](std::size_t unit) { return 1 + index % std::max<std::size_t>(1, total / unit); };
  Place place;
  switch (anchor & 7) {
    case 0: place.bytes = 512 * (index % (total / 512)); break;  // the old blocks
    case 1: place.bytes = kDecodeStretch * nth(kDecodeStretch); break;
    case 2: place.chars = kTextPieceSize * nth(kTextPieceSize); break;
    case 3: place.bytes = kTextPieceSize * nth(kTextPieceSize); break;
    case 4: place.chars = kRewriteShareSize * nth(kRewriteShareSize); break;
    case 5: place.chars = kMiB * nth(kMiB); break;
    case 6: {
      // A cut between the parts of a shared piece of a MiB, whose bytes
      // are read 32 bytes into its room. Below 2 MiB a piece has at most
      // three parts of 256 KiB or more.
      const std::size_t count = 2 + (anchor >> 3) % 4;
      const std::size_t part = 1 + (anchor >> 5) % (count - 1);
      place.chars = kMiB * (index % (total / kMiB));
      place.bytes = (kMiB - 32) / count * part;
      break;
    }
    default: {
      // Where a piece's first read ends and its room is filled block-wise.
      const std::size_t piece = anchor & 8 ? kMiB : kTextPieceSize;
      place.chars = piece * (index % (total / piece));
      place.bytes = piece - 32;
      break;
    }
  }
  place.delta = delta;
  place.estimate = static_cast<double>(place.chars) * bytesPerChar + static_cast<double>(place.bytes) +
                   static_cast<double>(delta);
  return place;
}

inline Event ChooseEvent(FuzzInput& in, std::size_t total, double bytesPerChar, const Filler& filler,
                         int& longLines) {
  Event event;
  const std::uint8_t kind = in.Byte();
  const std::uint8_t detail = in.Byte();
  event.place = ChoosePlace(in, total, bytesPerChar);
  const bool lower = filler.Lower();
  const std::string eol = filler.LineEnd(detail);
  // A record whose byte number `detail` lands on the place.
  auto record = [&](std::string text) {
    text += eol;
    event.focus = detail % text.size();
    event.text = std::move(text);
  };
  std::vector<std::uint8_t> data(1 + detail % 16);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(kind + i * 31);
  switch (kind % 16) {
    case 0:  // data elsewhere, maybe over data given before
      record(Record(0, static_cast<std::uint16_t>(in.Below(65536)), data, lower));
      break;
    case 1:
      event.base = 4;
      event.baseValue = static_cast<std::uint32_t>(in.Below(65536) % 64);
      record(Record(4, 0, Word(event.baseValue), lower));
      break;
    case 2:
      event.base = 2;
      event.baseValue = static_cast<std::uint32_t>(in.Below(65536));
      record(Record(2, 0, Word(event.baseValue), lower));
      break;
    case 3: {
      std::vector<std::uint8_t> start(4);
      for (auto& byte : start) byte = in.Byte();
      record(Record(kind & 0x10 ? 5 : 3, 0, start, lower));
      break;
    }
    case 4: {  // a digit that is none
      std::string text = Record(0, 0x100, data, lower);
      text[1 + detail % (text.size() - 1)] = "G g@/:"[kind >> 5 & 3];
      record(std::move(text));
      break;
    }
    case 5: {  // wrong checksums: one, or a run about as long as the warnings held
      std::string lines;
      const std::size_t count = kind & 0x20 ? 900 + in.Below(200) : 1;
      for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) lines += eol;
        lines += Record(0, static_cast<std::uint16_t>(0x200 + 16 * i), data, lower, 1 + detail % 255);
      }
      record(std::move(lines));
      break;
    }
    case 6: {  // text beside the record
      const std::string stray = kind & 0x20 ? "x" : ";comment";
      record(kind & 0x40 ? stray + Record(0, 0x300, data, lower) : Record(0, 0x300, data, lower) + stray);
      break;
    }
    case 7:  // a byte no line may hold
      event.text = std::string(1, kind & 0x20 ? '\x1E' : '\0') + eol;
      event.midLine = (kind & 0x40) != 0;
      break;
    case 8:  // blank lines
      for (unsigned i = 0; i <= detail % 4u; ++i) event.text += filler.LineEnd(detail + i);
      event.focus = (kind >> 5) % event.text.size();
      break;
    case 9: {  // a line of text, longer than a piece, or at most two of them
      if (longLines++ >= 2) break;
      const std::size_t length = kTextPieceSize + in.Below(65536) - 32768 + (kind & 0x20 ? 32768 : 0);
      event.text = std::string(length, kind & 0x40 ? ' ' : 'T') + eol;
      event.focus = detail & 1 ? length : 0;
      break;
    }
    case 10: {  // data records about as long as they may be
      std::vector<std::uint8_t> longest(245 + detail % 11);
      for (std::size_t i = 0; i < longest.size(); ++i) longest[i] = static_cast<std::uint8_t>(i);
      record(Record(0, 0x400, longest, lower));
      break;
    }
    case 11:
      event.text = "\r";
      event.midLine = (kind & 0x20) != 0;
      break;
    case 12:
      event.text = "\n";
      event.midLine = (kind & 0x20) != 0;
      break;
    case 13:  // a CR LF with its CR or its LF on the place
      event.text = "\r\n";
      event.focus = kind >> 5 & 1;
      event.midLine = (kind & 0x40) != 0;
      break;
    case 14:
      record(Record(1, 0, {}, lower));
      break;
    case 15:  // the end mark
      event.text = kind & 0x20 ? "\x1A" : "\x1A" + eol;
      event.midLine = (kind & 0x40) != 0;
      break;
  }
  return event;
}

// Filler up to byte `to`, where the next text starts: the line before ends
// there, or with `midLine` a line of blanks leads up to it.
inline void FillTo(Builder& out, Filler& filler, std::size_t to, bool midLine) {
  if (to <= out.Size()) return;
  for (;;) {
    const std::string& line = filler.Peek();
    const std::size_t left = to - out.Size();
    if (line.size() > left) break;
    out.Append(line);
    filler.Commit();
  }
  const std::size_t left = to - out.Size();
  if (left == 0) return;
  out.Append(midLine ? std::string(left, ' ') : std::string(left - 1, ' ') + "\n");
}

struct Input {
  std::string text;
  bool sized = false;  // the input tells its size
  std::vector<int> pools;
};

// At least kLeastTextForHelpers bytes, at most about 6 MiB.
inline Input Generate(FuzzInput& in) {
  const std::uint8_t form = in.Byte();
  const std::uint8_t pools = in.Byte();
  const std::size_t total = kLeastTextForHelpers + 4096 + in.Below(65536) * 16;
  const std::uint8_t seed = in.Byte();

  Input input;
  input.sized = (form & 8) == 0;
  constexpr int kWorkers[] = {3, 7, 2, 5};
  input.pools.push_back(kWorkers[pools & 3]);
  if (pools & 4) input.pools.push_back(pools & 8 ? 1 : 7);

  constexpr std::size_t kRecordSizes[] = {16, 32, 1, 64};
  Filler filler(kRecordSizes[form >> 6], form & 3, (form & 4) != 0, seed);
  const std::string first = filler.Peek();
  const double bytesPerChar = (form & 3) == 0 ? double(first.size()) / double(first.size() - 1) : 1.0;

  std::vector<Event> events;
  int longLines = 0;
  while (!in.Empty() && events.size() < 24) {
    Event event = ChooseEvent(in, total, bytesPerChar, filler, longLines);
    if (!event.text.empty()) events.push_back(std::move(event));
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.place.estimate < b.place.estimate; });
  std::vector<std::size_t> watched;
  for (const Event& event : events) watched.push_back(event.place.chars);

  Builder out(watched, total + (std::size_t{1} << 20));
  for (const Event& event : events) {
    // Whole lines up to the one the character is in, whose bytes before
    // its line end are one character each.
    std::optional<std::size_t> anchor = out.ByteOfChar(event.place.chars);
    while (!anchor) {
      const std::string& line = filler.Peek();
      const std::size_t chars = line.size() - (line.ends_with("\r\n") ? 1 : 0);
      if (out.Chars() + chars > event.place.chars) {
        anchor = out.Size() + (event.place.chars - out.Chars());
        break;
      }
      out.Append(line);
      filler.Commit();
      anchor = out.ByteOfChar(event.place.chars);
    }
    const long at = static_cast<long>(*anchor + event.place.bytes) + event.place.delta -
                    static_cast<long>(event.focus);
    FillTo(out, filler, static_cast<std::size_t>(std::max(at, 0L)), event.midLine);
    out.Append(event.text);
    if (event.base != 0) filler.SetBase(event.base == 2, event.baseValue);
  }
  FillTo(out, filler, std::max(total, out.Size()), false);
  switch (form >> 4 & 3) {
    case 0: out.Append(Record(1, 0, {}, filler.Lower()) + filler.LineEnd(0)); break;
    case 1: out.Append(Record(1, 0, {}, filler.Lower()) + filler.LineEnd(0) + "\x1A"); break;
    case 2: break;  // no end record
    default: out.Append(Record(1, 0, {}, filler.Lower())); break;
  }
  input.text = out.Take();
  return input;
}

// The host files in memory; an input opened for reading tells its size
// when `sized`, as a regular file does, and none otherwise, as a pipe:
// the check then follows its reading, and takes what is left in shares.
class SizingHost final : public platform::HostFiles {
 public:
  SizingHost(testing::FakeHostFiles& inner, bool sized) : inner_(inner), sized_(sized) {}

  Result<platform::FileHandle> Open(const std::string& name, platform::Access access) override {
    Result<platform::FileHandle> handle = inner_.Open(name, access);
    if (handle && access == platform::Access::kReadOnly) inputs_.insert(*handle);
    return handle;
  }
  Result<platform::FileHandle> Create(const std::string& name) override {
    return inner_.Create(name);
  }
  Result<std::size_t> Read(platform::FileHandle handle, char* buffer, std::size_t size) override {
    return inner_.Read(handle, buffer, size);
  }
  std::optional<Error> Write(platform::FileHandle handle, const char* bytes,
                             std::size_t size) override {
    return inner_.Write(handle, bytes, size);
  }
  Result<std::uint64_t> Size(platform::FileHandle handle) override {
    if (!sized_ && inputs_.count(handle) != 0) return std::uint64_t{0};
    return inner_.Size(handle);
  }
  std::optional<Error> Truncate(platform::FileHandle handle, std::uint64_t length) override {
    return inner_.Truncate(handle, length);
  }
  std::optional<Error> Close(platform::FileHandle handle) override {
    inputs_.erase(handle);
    return inner_.Close(handle);
  }
  Result<std::vector<std::string>> ListDirectory(const std::string& path) override {
    return inner_.ListDirectory(path);
  }
  Result<platform::FileIdentity> Identify(platform::FileHandle handle) override {
    return inner_.Identify(handle);
  }
  std::optional<Error> Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  std::optional<Error> Remove(const std::string& name) override { return inner_.Remove(name); }

 private:
  testing::FakeHostFiles& inner_;
  const bool sized_;
  std::set<platform::FileHandle> inputs_;
};

class Collected final : public MessageSink {
 public:
  void Report(const Warning& warning) override { got.push_back(warning); }
  std::vector<Warning> got;
};

struct Outcome {
  std::optional<Error> error;
  std::vector<Warning> warnings;
  std::optional<std::string> output;  // OUT.MOT, when the run made one
  std::string screen;
};

// One whole run, answered as the command line "IN OUT Y" would answer it.
inline Outcome Run(const std::string& input, bool sized, int workers,
                   const OutputOptions& options = {}) {
  testing::FakeHostFiles files;
  files.files["IN.OBJ"].bytes = input;
  SizingHost host(files, sized);
  testing::ScopedHost scoped(host);
  testing::FakeConsole console({}, false);
  Outcome outcome;
  {
    Terminal terminal(console, std::vector<std::string>{"IN", "OUT", "Y"});
    InOut streams(terminal);
    Collected warnings;
    WorkerPool pool(workers);
    outcome.error = RunConversion(streams, warnings, pool, options);
    outcome.warnings = std::move(warnings.got);
  }
  const auto output = files.files.find("OUT.MOT");
  if (output != files.files.end()) outcome.output = std::move(output->second.bytes);
  outcome.screen = console.screen;
  return outcome;
}

inline std::string Describe(const std::optional<Error>& error) {
  if (!error) return "none";
  return FormatError(*error) + " (kind " + std::to_string(int(error->kind)) + ", code " +
         std::to_string(error->code) + ")";
}

inline bool Same(const Error& a, const Error& b) {
  return a.kind == b.kind && a.file == b.file && a.line == b.line && a.message == b.message &&
         a.code == b.code;
}

inline bool Same(const Warning& a, const Warning& b) {
  return a.file == b.file && a.line == b.line && a.message == b.message;
}

// Empty when the two runs agree; else the first difference.
inline std::string Difference(const Outcome& alone, const Outcome& helped) {
  if (alone.error.has_value() != helped.error.has_value() ||
      (alone.error && !Same(*alone.error, *helped.error))) {
    return "error " + Describe(helped.error) + ", alone " + Describe(alone.error);
  }
  for (std::size_t i = 0; i < std::max(alone.warnings.size(), helped.warnings.size()); ++i) {
    const bool inAlone = i < alone.warnings.size();
    const bool inHelped = i < helped.warnings.size();
    if (!inAlone || !inHelped || !Same(alone.warnings[i], helped.warnings[i])) {
      return "warning " + std::to_string(i) + " of " + std::to_string(helped.warnings.size()) + ": " +
             (inHelped ? FormatWarning(helped.warnings[i]) : "none") + ", alone (of " +
             std::to_string(alone.warnings.size()) + ") " +
             (inAlone ? FormatWarning(alone.warnings[i]) : "none");
    }
  }
  if (alone.output.has_value() != helped.output.has_value()) {
    return std::string("an output ") + (helped.output ? "made" : "not made") + ", alone " +
           (alone.output ? "made" : "not made");
  }
  if (alone.output && *alone.output != *helped.output) {
    const std::string& a = *alone.output;
    const std::string& b = *helped.output;
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return "the output differs from byte " + std::to_string(at.first - a.begin()) + ": " +
           std::to_string(b.size()) + " bytes, alone " + std::to_string(a.size());
  }
  if (alone.screen != helped.screen) return "the screen differs";
  return {};
}

}  // namespace pipeline_model

// The input the rest of `in` makes, run under `options`.
inline bool CheckPipelineUnder(const OutputOptions& options, FuzzInput& in) {
  namespace model = pipeline_model;
  const model::Input input = model::Generate(in);
  const model::Outcome alone = model::Run(input.text, input.sized, 0, options);
  for (const int workers : input.pools) {
    const model::Outcome helped = model::Run(input.text, input.sized, workers, options);
    const std::string difference = model::Difference(alone, helped);
    if (!difference.empty()) {
      return Mismatch("with " + std::to_string(workers) + " workers, reading " +
                      (input.sized ? "an input of a known size" : "an input of no size") + ", " +
                      std::to_string(input.text.size()) + " bytes: " + difference);
    }
  }
  return true;
}

inline bool CheckPipeline(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  return CheckPipelineUnder({}, in);
}

// Options from the first bytes: each option, or none, and an offset that
// may move the data past either end of the address space.
inline OutputOptions ChooseOutputOptions(FuzzInput& in) {
  const std::uint8_t flags = in.Byte();
  const std::uint8_t more = in.Byte();
  OutputOptions options;
  if (flags & 3) options.width = static_cast<AddressWidth>(1 + (flags & 3));
  options.header = (flags & 4) != 0;
  if (options.header && (more & 1)) options.headerText = "HEADER";
  options.count = (flags & 8) != 0;
  options.lfLineEnds = (flags & 16) != 0;
  options.endMark = (flags & 32) == 0;
  if (flags & 64) options.start = static_cast<std::uint32_t>(in.Below(65536));
  if (flags & 128) {
    constexpr std::int64_t kOffsets[] = {0x08000000, -0x10, 0x1234, 0xFFFF0000, -0x100000, 0x10};
    options.offset = kOffsets[(more >> 1) % 6];
  }
  // The data laid out again, in lengths that cut the generated records
  // anywhere, or hold several.
  if (more >> 4) {
    constexpr unsigned kRecordBytes[] = {1, 2, 3, 7, 8, 15, 16, 17, 24, 32, 61, 100, 128, 249, 250};
    options.recordBytes = kRecordBytes[(more >> 4) - 1];
  }
  return options;
}

inline bool CheckPipelineWithOptions(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const OutputOptions options = ChooseOutputOptions(in);
  return CheckPipelineUnder(options, in);
}

}  // namespace ostrel::fuzz
