#include "run/conversion_run.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/record_layout.h"
#include "conversion/record_rewriting.h"
#include "conversion/s_records.h"
#include "conversion/shared_check.h"
#include "interfaces/text_piece.h"
#include "run/input_text.h"
#include "run/rewriting_threads.h"

namespace ostrel {
namespace {

// The converted text, already in the disk's form, to the output stream.
class StreamSink final : public TextSink {
 public:
  explicit StreamSink(CharStreams& streams) : streams_(streams) {}
  void Write(std::string_view chars) override {
    if (chars.empty()) return;
    streams_.WriteDiskText(chars);
    lineEnded_ = chars.back() == '\n';
  }
  // Once a file fails or a signal comes, the rest is not made.
  bool Stopped() const override { return streams_.Failure().has_value(); }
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

// Two helpers check the 16 MiB image as fast as three, and one rewrites it
// about as fast as the main thread writes it: each one more costs
// processor time, waiting for the memory, and slows the writing.
constexpr int kCheckHelpers = 2;
constexpr int kRewriteHelpers = 1;

int HelpersFor(std::size_t textSize, const WorkerPool& pool, int most) {
  if (textSize < kLeastTextForHelpers) return 0;
  return std::min(pool.Most(), most);
}

std::optional<Error> Shortened(const InputText& input, const std::string& inputName) {
  if (!input.GotShorter()) return std::nullopt;
  return Error{ErrorKind::kFailed, inputName, 0,
               "cannot read: the file got shorter while it was read"};
}

// The form of the output, or the fault that refuses the input.
Result<OutputForm> Check(InputText& input, RecordChecker& checker, WorkerPool& pool,
                         const std::function<void(const Warning&)>& warn) {
  for (const Warning& warning : input.Warnings()) warn(warning);
  // What the reading did not follow, surveyed in shares when it is large;
  // they find where a mapped file's text ends.
  const std::string_view bytes = input.View();
  const std::size_t left = bytes.size() - std::min(bytes.size(), checker.LookedAt());
  PartThreads parts(pool, HelpersFor(left, pool, kCheckHelpers));
  input.EndAt(CheckInShares(bytes, checker, parts, kTextPieceSize, warn));
  if (input.EndMark()) checker.NoteEndMarkStop(input.EndMark()->bytesAfter);
  checker.Examine(input.View(), true, warn);
  RecordsChecked checked = checker.Result();
  if (checked.fault) return std::move(*checked.fault);
  return checked.form;
}

// Started on the helpers, so that it runs while the output is chosen.
// Under --record-bytes the data records are laid out anew and counted, and
// the end record and the text after it follow as they stand. Stays where
// it was made: the shares point into it.
struct Rewriting {
  OutputForm form;
  LineEnds lineEnds;
  std::optional<RecordLayout> layout;
  std::optional<RewritingThreads> threads;
};

// The output holds [S0] [the text up to the end record] [S5/S6] [end
// record] [the text after it]; the count and the end record come after
// the text when it has no end record.
std::optional<Error> Write(CharStreams& streams, Rewriting& rewriting, const OutputOptions& options,
                           const InputText& input) {
  // The sink stops once the streams fail; the output stays open then, and
  // is abandoned at the end of the run.
  StreamSink sink(streams);
  if (options.header) {
    // HeaderLine cuts the text to its length.
    const std::string& text =
        options.headerText.empty() ? streams.OutputName() : options.headerText;
    sink.Write(HeaderLine(text, rewriting.lineEnds));
    if (sink.Stopped()) return streams.Failure();
  }
  if (!rewriting.threads->WriteTo(sink)) return streams.Failure();
  // Written from bytes the file no longer holds: left unfinished.
  if (auto failure = Shortened(input, streams.InputName())) return failure;
  sink.Write(ClosingLines(rewriting.form, rewriting.lineEnds, sink.LineEnded()));
  if (sink.Stopped()) return streams.Failure();
  streams.CloseOutput(options.endMark);
  return streams.Failure();
}

std::optional<Error> Rewrite(std::string_view text, const RecordChecker& checker,
                             const OutputOptions& options, WorkerPool& pool, Rewriting& rewriting) {
  const int rewriters = HelpersFor(text.size(), pool, kRewriteHelpers);
  if (options.recordBytes == 0) {
    rewriting.threads.emplace(
        TextShares(text, checker.ResumePoints(), rewriting.form, rewriting.lineEnds), pool,
        rewriters);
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
  const std::size_t layoutShares = layout.Shares();
  auto make = [&rewriting, text, layoutShares](std::size_t share, TextSink& sink) {
    if (share < layoutShares) {
      rewriting.layout->WriteShare(share, sink, rewriting.form.width, rewriting.lineEnds);
    } else {
      RewriteRecords(text.substr(rewriting.layout->DataEnd()), sink, rewriting.form,
                     rewriting.lineEnds);
    }
  };
  rewriting.threads.emplace(Shares{layoutShares + 1, make}, pool, rewriters);
  return std::nullopt;
}

}  // namespace

// An output left open is closed without its end mark after the run.
std::optional<Error> RunConversion(CharStreams& streams, MessageSink& warnings, WorkerPool& pool,
                                   const OutputOptions& options) try {
  if (auto end = ChooseFile(streams, " ENTER INPUT FN ",
                            [&] { return streams.ChooseInputFile("OBJ"); })) {
    return end;
  }
  RecordChecker checker(options);
  InputText input;
  const bool held = input.ReadFrom(streams, checker);
  streams.CloseInput();
  if (!held) {
    const std::size_t wanted = std::max(streams.InputSize(), input.Capacity());
    return Error{ErrorKind::kFailed, streams.InputName(), 0,
                 "not enough memory to hold the input (" + std::to_string(wanted) + " bytes)"};
  }
  if (auto failure = streams.Failure()) return failure;

  // The run adds the input's name to what the conversion says of its lines.
  const std::string inputName = streams.InputName();
  auto named = [&](Error error) {
    error.file = inputName;
    return error;
  };
  const auto form = Check(input, checker, pool, [&](const Warning& warning) {
    Warning shown = warning;
    shown.file = inputName;
    warnings.Report(shown);
  });
  if (auto shortened = Shortened(input, inputName)) return shortened;
  if (!form) return named(form.error());
  Rewriting rewriting{*form, options.lfLineEnds ? LineEnds::kLf : LineEnds::kDisk, {}, {}};
  if (auto refusal = Rewrite(input.View(), checker, options, pool, rewriting)) {
    // The layout counted what a file cut short meanwhile left of it.
    if (auto shortened = Shortened(input, inputName)) return shortened;
    return named(*refusal);
  }
  if (auto end = ChooseFile(streams, " ENTER OUTPUT FN ",
                            [&] { return streams.ChooseOutputFile("MOT"); })) {
    return end;
  }
  return Write(streams, rewriting, options, input);
} catch (const std::bad_alloc&) {
  return Error{ErrorKind::kFailed, "", 0, "not enough memory"};
}

}  // namespace ostrel
