#include "conversion/conversion_run.h"

#include <string>

#include "conversion/record_rewriting.h"

namespace ostrel {
namespace {

// Hands the converted text to the output stream a character at a time.
class StreamSink final : public TextSink {
 public:
  explicit StreamSink(CharStreams& streams) : streams_(streams) {}
  void Write(std::string_view chars) override {
    for (char ch : chars) streams_.WriteChar(ch);
  }

 private:
  CharStreams& streams_;
};

// Repeats heading and dialogue until a file is chosen, or the streams fail.
template <typename Choose>
bool ChooseFile(CharStreams& streams, std::string_view heading, Choose&& choose) {
  do {
    streams.WriteText(heading);
    streams.WriteLineEnd();
    choose();
    if (streams.Failure()) return false;
  } while (!streams.ioOk());
  return true;
}

}  // namespace

std::optional<Diagnostic> RunConversion(CharStreams& streams, DiagnosticSink& diagnostics) {
  if (!ChooseFile(streams, " ENTER INPUT FN ", [&] { streams.ChooseInputFile("OBJ"); })) {
    return streams.Failure();
  }

  // The whole input, each line end one EolChar. A file's text is never
  // longer than the file, so one allocation holds it.
  std::string text;
  text.reserve(streams.InputSize());
  for (;;) {
    char inChar = '\0';
    streams.ReadChar(inChar);
    if (!streams.ioOk()) break;
    text.push_back(inChar);
  }
  streams.CloseInput();
  const std::string inputName = streams.InputName();
  if (auto failure = streams.Failure()) return failure;

  auto warn = [&](const LineFault& fault) {
    diagnostics.Report({Severity::kWarning, inputName, fault.line, fault.message});
  };
  if (auto fault = CheckRecords(text, warn)) {
    return Diagnostic{Severity::kError, inputName, fault->line, fault->message};
  }

  if (!ChooseFile(streams, " ENTER OUTPUT FN ", [&] { streams.ChooseOutputFile("MOT"); })) {
    return streams.Failure();
  }
  StreamSink sink(streams);
  RewriteRecords(text, sink);
  streams.CloseOutput();
  return streams.Failure();
}

}  // namespace ostrel
