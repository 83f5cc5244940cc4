#include "run/conversion_run.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/added_records.h"
#include "conversion/record_layout.h"
#include "conversion/record_rewriting.h"
#include "platform/memory_advice.h"
#include "platform/signals.h"
#include "run/checking_threads.h"
#include "run/input_text.h"
#include "run/large_chars.h"
#include "run/part_threads.h"
#include "run/rewriting_threads.h"

namespace ostrel {
namespace {

// Hands the converted text, in the disk text format already, to the output
// stream as it comes.
class StreamSink final : public TextSink {
 public:
  explicit StreamSink(CharStreams& streams) : streams_(streams) {}
  void Write(std::string_view chars) override {
    if (chars.empty()) return;
    streams_.WriteDiskText(chars);
    lineEnded_ = chars.back() == '\n';
  }
  // Only a signal fails the streams while they write; the rest of the text
  // is then not made at all.
  bool Stopped() const override { return streams_.Failure().has_value(); }
  // Nothing was written yet, or the last line written is ended.
  bool LineEnded() const { return lineEnded_; }

 private:
  CharStreams& streams_;
  bool lineEnded_ = true;
};

// Repeats heading and dialogue until a file is chosen; the error when the
// dialogue cannot go on.
template <typename Choose>
std::optional<Error> ChooseFile(CharStreams& streams, std::string_view heading, Choose&& choose) {
  for (;;) {
    streams.WriteText(heading);
    streams.WriteLineEnd();
    const Result<bool> chosen = choose();
    if (!chosen) return chosen.error();
    if (*chosen) return std::nullopt;
  }
}

// Helpers cost more to wake than they save on a small text, and a pool on
// a single processor has none. Two read and check the 16 MiB image as fast
// as four did, for a tenth less processor time: each helper more makes
// every one of them wait longer for the memory.
int HelperThreadsFor(std::size_t textSize, const WorkerPool& pool) {
  constexpr int kMostHelpers = 2;
  if (textSize < kLeastTextForHelpers) return 0;
  return std::min(pool.Most(), kMostHelpers);
}

// One of them pre-faults the memory ahead of the reading: the 16 MiB image
// is read as fast as with two, for a twentieth less processor time, as the
// system clears fewer pages at once; without any it takes a tenth longer.
int PreFaultingHelpersFor(int helpers) {
  constexpr int kMostPreFaulting = 1;
  return std::min(helpers, kMostPreFaulting);
}

// The rewrite takes one more: three keep ahead of the writing on 15
// processors, the 256 MiB image as fast as eight did and the 16 MiB image
// for a twentieth less processor time, as each one more holds fresh
// memory of its own and shares the cores with the rest.
int RewritingHelpersFor(std::size_t textSize, const WorkerPool& pool) {
  constexpr int kMostRewriters = 3;
  if (HelperThreadsFor(textSize, pool) == 0) return 0;
  return std::min(pool.Most(), kMostRewriters);
}

Error OutOfMemory(const std::string& inputName, std::size_t size) {
  return {ErrorKind::kFailed, inputName, 0,
          "not enough memory to hold the input (" + std::to_string(size) + " bytes)"};
}

// The memory the rewriting helpers fill, had before the reading so that
// the reading's helpers pre-fault it as well. Empty when there is none:
// the rewriting then has its memory as it goes, or fails itself.
struct ShareMemory {
  LargeChars chars;
  std::size_t size = 0;
  std::span<char> Span() const { return {chars.get(), size}; }
};
ShareMemory MakeShareMemory(std::size_t inputSize, const WorkerPool& pool) {
  ShareMemory memory;
  try {
    const std::size_t size = RewriteMemorySize(RewritingHelpersFor(inputSize, pool));
    memory.chars = AllocateLargeChars(size);
    memory.size = size;
  } catch (const std::bad_alloc&) {
  }
  return memory;
}

// What the read stage leaves: the whole input, each line end one EolChar,
// and what the check found while it followed the reading.
struct ReadText {
  InputText text;
  std::vector<Warning> warnings;   // held until the reading has ended well
  bool checkStoppedShort = false;  // the check after the reading shows its own
  std::optional<EndMarkStop> endMarkStop;  // the text ended at a 0x1A before the input's end
};

// Read: the input whole, while the check follows it, a piece at a time. A
// file's text is never longer than the file, so one allocation holds it;
// the one character to spare lets the end be met without growing. The
// text grows only when the host could not tell the size or the file grew
// meanwhile.
std::optional<Error> Read(const FileChoosing& dialogue, CharStreams& streams, WorkerPool& pool,
                          int helpers, std::span<char> shares, RecordChecker& checker,
                          ReadText& read) {
  const std::size_t size = dialogue.InputSize();
  bool held = false;
  {
    CheckingThreads checking(checker, pool, helpers);
    PartThreads parts(pool, helpers);
    held = (size < SIZE_MAX &&
            read.text.Reserve(size + 1, &pool, PreFaultingHelpersFor(helpers), shares)) &&
           read.text.ReadFrom(streams, parts, checking, read.warnings);
    for (Warning& warning : checking.Stop()) read.warnings.push_back(std::move(warning));
    read.checkStoppedShort = checking.StoppedShort();
  }
  read.endMarkStop = streams.InputEndMarkStop();
  streams.CloseInput();
  if (!held) return OutOfMemory(dialogue.InputName(), std::max(size, read.text.Capacity()));
  return streams.Failure();
}

// Check: what the reading left of it, the warnings held first; the form
// of the output, or the fault that refuses the input.
Result<OutputForm> Check(ReadText& read, RecordChecker& checker, WorkerPool& pool,
                         const std::function<void(const Warning&)>& warn) {
  const std::string_view text = read.text.View();
  // What the threads did not follow, when the text outgrew its first memory
  // or came without a size: on threads still, when it is large.
  if (!read.checkStoppedShort) {
    const std::size_t left = text.size() - std::min(text.size(), checker.LookedAt());
    const int helpers = HelperThreadsFor(left, pool);
    if (helpers > 0) {
      CheckingThreads checking(checker, pool, helpers);
      checking.Advance(text);
      for (Warning& warning : checking.Stop()) read.warnings.push_back(std::move(warning));
    }
  }
  for (const Warning& warning : read.warnings) warn(warning);
  if (read.endMarkStop) checker.NoteEndMarkStop(read.endMarkStop->bytesAfter);
  // What the threads left, or all of it when there were none.
  checker.Examine(text, true, warn);
  RecordsChecked checked = checker.Result();
  if (checked.fault) return std::move(*checked.fault);
  return checked.form;
}

// The header's text: the option's own, or the output's name; HeaderLine
// cuts it to its length.
std::string HeaderText(const FileChoosing& dialogue, const OutputOptions& options) {
  if (!options.headerText.empty()) return options.headerText;
  return dialogue.OutputName();
}

// Write: the rewritten text to the output as the rewriting makes it, with
// the records the options add around it, and the close, which ends the
// file with the end mark unless the options leave it out. The output
// holds [S0] [the text up to the end record] [S5/S6] [end record] [the
// text after it]; the count and the end record come after the text when
// it has no end record.
std::optional<Error> Write(const FileChoosing& dialogue, CharStreams& streams,
                           RewritingThreads& rewriting, const OutputForm& form,
                           const OutputOptions& options, LineEnds lineEnds) {
  StreamSink sink(streams);
  auto stopped = [&]() -> std::optional<Error> {
    // The output stays open, and is abandoned at the end of the run.
    if (auto failure = streams.Failure()) return failure;
    return SignalEnding(platform::PendingSignal());
  };
  if (options.header) {
    sink.Write(HeaderLine(HeaderText(dialogue, options), lineEnds));
    if (sink.Stopped()) return stopped();
  }
  if (!rewriting.WriteTo(sink)) return stopped();
  const std::string closing = ClosingLines(form, lineEnds, sink.LineEnded());
  if (!closing.empty()) {
    sink.Write(closing);
    if (sink.Stopped()) return stopped();
  }
  streams.CloseOutput(options.endMark);
  return streams.Failure();
}

// Rewrite: the rewriting of the checked text, started on the helpers so
// that it runs while the output is chosen. Under --record-bytes the data
// records are laid out anew, in shares, and take the place of the text's
// data records; the end record and the text after it follow as the
// rewriting makes them, and the count is of the new records. Lives where
// it was made: the shares' function points into it.
struct Rewriting {
  OutputForm form;
  LineEnds lineEnds = LineEnds::kDisk;
  std::optional<RecordLayout> layout;
  std::optional<RewritingThreads> threads;
};
std::optional<Error> Rewrite(std::string_view text, const RecordChecker& checker,
                             const OutputOptions& options, WorkerPool& pool,
                             std::span<char> shares, Rewriting& rewriting) {
  const int rewriters = RewritingHelpersFor(text.size(), pool);
  rewriting.lineEnds = options.lfLineEnds ? LineEnds::kLf : LineEnds::kDisk;
  if (options.recordBytes == 0) {
    rewriting.threads.emplace(text, checker.ResumePoints(), rewriting.form, rewriting.lineEnds,
                              pool, rewriters, kRewriteShareSize, shares);
    return std::nullopt;
  }
  PartThreads planning(pool, rewriters);
  RecordLayout& layout = rewriting.layout.emplace(text, options.recordBytes, options.offset,
                                                  kRewriteShareSize, checker.ResumePoints(),
                                                  &planning);
  if (options.count) {
    if (layout.RecordCount() > kMostCountedRecords) {
      return FaultAtLine(0, "the data makes " + std::to_string(layout.RecordCount()) +
                                " records, more than an S6 record counts (" +
                                std::to_string(kMostCountedRecords) + " at most)");
    }
    rewriting.form.count = static_cast<std::uint32_t>(layout.RecordCount());
  }
  const std::size_t records = layout.Shares();
  rewriting.threads.emplace(
      records + 1,
      [&rewriting, text, records](std::size_t share, TextSink& sink) {
        if (share < records) {
          rewriting.layout->WriteShare(share, sink, rewriting.form.width, rewriting.lineEnds);
        } else {
          RewriteRecords(text.substr(rewriting.layout->DataEnd()), sink, rewriting.form,
                         rewriting.lineEnds);
        }
      },
      pool, rewriters, shares);
  return std::nullopt;
}

// The stages, read, check, rewrite and write, with the dialogue around
// them: the rewriting starts on its helpers while the output is chosen.
std::optional<Error> Convert(FileChoosing& dialogue, CharStreams& streams, MessageSink& warnings,
                             WorkerPool& pool, const OutputOptions& options) {
  if (auto end = ChooseFile(streams, " ENTER INPUT FN ",
                            [&] { return dialogue.ChooseInputFile("OBJ"); })) {
    return end;
  }
  const int helpers = HelperThreadsFor(dialogue.InputSize(), pool);
  ShareMemory shares;
  if (helpers > 0) {
    pool.MakeWorkers(pool.Most());
    platform::AllocateBesidePreFaulting();
    shares = MakeShareMemory(dialogue.InputSize(), pool);
  }
  RecordChecker checker(options);
  ReadText read;
  if (auto failure = Read(dialogue, streams, pool, helpers, shares.Span(), checker, read)) {
    return failure;
  }

  // The run adds the input's name to what the conversion says of its lines.
  const std::string inputName = dialogue.InputName();
  auto named = [&](Error error) {
    error.file = inputName;
    return error;
  };
  const auto form = Check(read, checker, pool, [&](const Warning& warning) {
    Warning shown = warning;
    shown.file = inputName;
    warnings.Report(shown);
  });
  if (!form) return named(form.error());
  Rewriting rewriting;
  rewriting.form = *form;
  if (auto refusal = Rewrite(read.text.View(), checker, options, pool, shares.Span(), rewriting)) {
    return named(*refusal);
  }
  if (auto end = ChooseFile(streams, " ENTER OUTPUT FN ",
                            [&] { return dialogue.ChooseOutputFile("MOT"); })) {
    return end;
  }
  return Write(dialogue, streams, *rewriting.threads, rewriting.form, options, rewriting.lineEnds);
}

}  // namespace

std::optional<Error> RunConversion(FileChoosing& dialogue, CharStreams& streams,
                                   MessageSink& warnings, WorkerPool& pool,
                                   const OutputOptions& options) {
  // Any allocation of the run may fail, not only the input's. An output left
  // open by it is closed without its end mark at the end of the run.
  try {
    return Convert(dialogue, streams, warnings, pool, options);
  } catch (const std::bad_alloc&) {
    return Error{ErrorKind::kFailed, "", 0, "not enough memory"};
  }
}

}  // namespace ostrel
