// ostrel: converts an Intel HEX file into a Motorola S-record file.
#include <csignal>
#include <string>
#include <string_view>

#include "console/in_out.h"
#include "console/terminal.h"
#include "files/file_system.h"
#include "platform/command_line.h"
#include "platform/console_device.h"
#include "platform/signals.h"
#include "platform/standard_streams.h"
#include "run/conversion_run.h"

namespace {

constexpr std::string_view kUsage =
    "usage: ostrel [INPUT [OUTPUT [Y]]]\n"
    "Converts an Intel HEX file (default extension .OBJ) into a Motorola\n"
    "S-record file (default extension .MOT). The program asks for both\n"
    "names; words on the command line are typed into its dialogue first.\n"
    "Exit status: 0 when the output was written, 1 otherwise.\n";

void ShowError(const ostrel::Error& error) {
  ostrel::platform::WriteStandardError(ostrel::FormatError(error) + '\n');
}

// Warnings and the reasons for refused answers go to standard error as
// they come.
class StandardErrorMessages final : public ostrel::MessageSink {
 public:
  void Report(const ostrel::Warning& warning) override {
    ostrel::platform::WriteStandardError(ostrel::FormatWarning(warning) + '\n');
  }
  void ReportRefusal(const ostrel::Error& reason) override { ShowError(reason); }
};

// How a run that did not end normally is shown, and its exit code.
int EndEarly(const ostrel::Error& end, ostrel::Terminal& terminal,
             ostrel::platform::StandardConsole& console) {
  switch (end.kind) {
    case ostrel::ErrorKind::kBreak:
      terminal.TermWriteLineEnd();
      terminal.TermWriteText("===>  warning");
      terminal.TermWriteLineEnd();
      break;
    case ostrel::ErrorKind::kSignal:
      console.Restore();
      ostrel::platform::RaiseWithDefaultAction(end.code);
      // No fall through: the signal's default action, or _Exit, ends the
      // process there.
    default:
      ShowError(end);
      break;
  }
  console.Restore();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "--version")) {
    ostrel::platform::WriteStandardOutput(std::string_view(argv[1]) == "--help"
                                              ? kUsage
                                              : "ostrel " OSTREL_VERSION "\n");
    return 0;
  }
  const std::string typeAhead = ostrel::TypeAheadFrom(
      ostrel::platform::CommandTail().value_or(ostrel::CommandLineText(argc, argv)));
  if (typeAhead.size() > ostrel::kTypeAheadCapacity) {
    ShowError({ostrel::ErrorKind::kFailed, "", 0,
               "the answers on the command line take " + std::to_string(typeAhead.size() - 1) +
                   " characters; " + std::to_string(ostrel::kTypeAheadCapacity - 1) +
                   " at most"});
    return 1;
  }

  ostrel::platform::InstallSignalHandlers();
  // A file grown past the limit set by `ulimit -f` must fail its write with
  // EFBIG, which is reported, not end the program without a word.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  ostrel::platform::StandardConsole console;
  ostrel::Terminal terminal(console, typeAhead);
  StandardErrorMessages messages;
  ostrel::InOut streams(terminal, &messages);
  // Made once for the run; its threads come as a large file wants them.
  ostrel::WorkerPool pool(ostrel::WorkerPool::WorkersForThisMachine());
  const auto end = ostrel::RunConversion(streams, messages, pool);
  // However the run ended, no file is left open with bytes waiting. A file
  // still open here was not finished by the run, so it gets no end mark.
  ostrel::AbandonAllFiles();
  if (end) return EndEarly(*end, terminal, console);
  return 0;
}
