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

#include "conversion/s_records.h"
#include "conversion/record_layout.h"
#include "conversion/record_rewriting.h"
#include "conversion/shared_check.h"
#include "interfaces/text_piece.h"
#include "platform/signals.h"
#include "run/input_text.h"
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

// What the read stage leaves: the whole input, and what the check found
// while it followed a reading.
struct ReadText {
  InputText text;
  std::vector<Warning> warnings;  // held until the reading has ended well
};

// Read: the input whole; a regular file is mapped, any other input read
// while the check follows it.
std::optional<Error> Read(const FileChoosing& dialogue, CharStreams& streams,
                          RecordChecker& checker, ReadText& read) {
  const std::size_t size = dialogue.InputSize();
  const bool held = read.text.ReadFrom(streams, size, checker, read.warnings);
  streams.CloseInput();
  if (!held) return OutOfMemory(dialogue.InputName(), std::max(size, read.text.Capacity()));
  return streams.Failure();
}

// The mapped file lost bytes while the run read them.
std::optional<Error> Shortened(const ReadText& read, const std::string& inputName) {
  if (!read.text.GotShorter()) return std::nullopt;
  return Error{ErrorKind::kFailed, inputName, 0,
               "cannot read: the file got shorter while it was read"};
}

// Check: what the reading left of it, the warnings held first; the form
// of the output, or the fault that refuses the input.
Result<OutputForm> Check(ReadText& read, RecordChecker& checker, WorkerPool& pool,
                         const std::function<void(const Warning&)>& warn) {
  for (const Warning& warning : read.warnings) warn(warning);
  // What the reading did not follow, in shares surveyed side by side when
  // it is large; they find where a mapped file's text ends.
  const std::string_view bytes = read.text.View();
  const std::size_t left = bytes.size() - std::min(bytes.size(), checker.LookedAt());
  PartThreads parts(pool, HelperThreadsFor(left, pool));
  read.text.EndAt(CheckInShares(bytes, checker, parts, kTextPieceSize, warn));
  const std::string_view text = read.text.View();
  if (read.text.EndMark()) checker.NoteEndMarkStop(read.text.EndMark()->bytesAfter);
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
                           const OutputOptions& options, LineEnds lineEnds,
                           const std::function<std::optional<Error>()>& readFailure) {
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
  // What was written came from bytes the file no longer holds: the output
  // is left unfinished.
  if (auto failure = readFailure()) return failure;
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
                             Rewriting& rewriting) {
  const int rewriters = RewritingHelpersFor(text.size(), pool);
  rewriting.lineEnds = options.lfLineEnds ? LineEnds::kLf : LineEnds::kDisk;
  if (options.recordBytes == 0) {
    rewriting.threads.emplace(text, checker.ResumePoints(), rewriting.form, rewriting.lineEnds,
                              pool, rewriters, kRewriteShareSize);
    return std::nullopt;
  }
  RecordLayout& layout =
      rewriting.layout.emplace(text, options.recordBytes, options.offset, kRewriteShareSize);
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
      pool, rewriters);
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
  RecordChecker checker(options);
  ReadText read;
  if (auto failure = Read(dialogue, streams, checker, read)) return failure;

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
  if (auto shortened = Shortened(read, inputName)) return shortened;
  if (!form) return named(form.error());
  Rewriting rewriting;
  rewriting.form = *form;
  if (auto refusal = Rewrite(read.text.View(), checker, options, pool, rewriting)) {
    // The layout counted what a file cut short meanwhile left of it.
    if (auto shortened = Shortened(read, inputName)) return shortened;
    return named(*refusal);
  }
  if (auto end = ChooseFile(streams, " ENTER OUTPUT FN ",
                            [&] { return dialogue.ChooseOutputFile("MOT"); })) {
    return end;
  }
  return Write(dialogue, streams, *rewriting.threads, rewriting.form, options, rewriting.lineEnds,
               [&] { return Shortened(read, inputName); });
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
