// ostrel: converts an Intel HEX file into a Motorola S-record file.
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/command_options.h"
#include "console/in_out.h"
#include "console/terminal.h"
#include "platform/command_line.h"
#include "platform/console_device.h"
#include "platform/signals.h"
#include "run/conversion_run.h"

namespace ostrel {
namespace {

constexpr std::string_view kUsage =
    "usage: ostrel [OPTION]... [INPUT [OUTPUT [Y]]]\n"
    "Converts an Intel HEX file (default extension .OBJ) into a Motorola\n"
    "S-record file (default extension .MOT). The program asks for both\n"
    "names; the words on the command line after the options are typed into\n"
    "its dialogue first.\n"
    "\n"
    "Options, before the first name (-- ends them):\n"
    "  --s1              S1 data records and an S9 end record: 16-bit addresses\n"
    "  --s2              S2 data records and an S8 end record: 24-bit addresses\n"
    "  --s3              S3 data records and an S7 end record: 32-bit addresses\n"
    "  --record-bytes=N  the data in records of at most N bytes (1 to 250), aligned\n"
    "  --header[=TEXT]   an S0 record first, holding TEXT or the output's name\n"
    "  --count           an S5 (or S6) record with the number of data records\n"
    "  --offset=N        N added to the data and start addresses (-N subtracts it)\n"
    "  --start=ADDR      ADDR as the start address; an end record is always written\n"
    "  --lf              LF line ends in place of CR LF\n"
    "  --no-end-mark     no 0x1A at the end of the output\n"
    "  --records-only    S-records alone: every line that is not a record left out\n"
    "  --help            this text\n"
    "  --version         the program's version\n"
    "Numbers are decimal, or hexadecimal after 0x.\n"
    "Exit status: 0 when the output was written, 1 otherwise.\n";

// Follows the message of a command line that cannot be read.
constexpr std::string_view kUsageHint =
    "usage: ostrel [OPTION]... [INPUT [OUTPUT [Y]]]; ostrel --help lists the options\n";

void ShowError(const Error& error) { platform::WriteStandardError(FormatError(error) + '\n'); }

class StandardErrorMessages final : public MessageSink {
 public:
  void Report(const Warning& warning) override {
    platform::WriteStandardError(FormatWarning(warning) + '\n');
  }
  void ReportRefusal(const Error& reason) override { ShowError(reason); }
};

int Run(int argc, char** argv) {
  const std::vector<std::string> words = platform::CommandWords(argc, argv);
  const Result<CommandOptions> command = ParseCommandOptions(words, platform::kSlashQuestionIsHelp);
  if (!command) {
    ShowError(command.error());
    platform::WriteStandardError(kUsageHint);
    return 1;
  }
  if (command->action != CommandAction::kConvert) {
    const bool usage = command->action == CommandAction::kShowUsage;
    platform::WriteStandardOutput(usage ? kUsage : "ostrel " OSTREL_VERSION "\n");
    return 0;
  }
  platform::InstallSignalHandlers();
  platform::StandardConsole console;
  Terminal terminal(console, command->answers);
  StandardErrorMessages messages;
  // Its threads come as a large file wants them.
  WorkerPool pool(WorkerPool::WorkersForThisMachine());
  std::optional<Error> ending;
  {
    // A file the streams still hold as they go was not finished: it is abandoned.
    InOut streams(terminal, &messages);
    ending = RunConversion(streams, messages, pool, command->output);
  }
  // A signal that came after the run last looked still ends the run as it
  // says; SIGINT's exit code is 1 either way, so a failure met is shown then.
  if (const int signal = platform::PendingSignal(); signal != 0 && (!ending || signal != SIGINT)) {
    ending = SignalEnding(signal);
  }
  if (!ending) return 0;
  // A break's line between two line ends (0x1E).
  if (ending->kind == ErrorKind::kBreak) terminal.TermWriteText("\x1E===>  warning\x1E");
  if (ending->kind == ErrorKind::kFailed) ShowError(*ending);
  console.Restore();
  if (ending->kind == ErrorKind::kSignal) platform::RaiseWithDefaultAction(ending->code);
  return 1;
}

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
  const int status = ostrel::Run(argc, argv);
  // However the run ended, once the console has its own settings back: a
  // window made for the program alone stays until a key is pressed.
  ostrel::platform::HoldWindowUntilAKey();
  // One that came while the end was shown (SIGPIPE from standard error
  // among them) ends the process by itself; the files are closed by now.
  if (const int signal = ostrel::platform::PendingSignal(); signal != 0 && signal != SIGINT) {
    ostrel::platform::RaiseWithDefaultAction(signal);
  }
  return status;
}
