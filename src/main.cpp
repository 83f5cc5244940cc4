// ostrel: converts an Intel HEX file into a Motorola S-record file.
#include "console/in_out.h"
#include "console/terminal.h"
#include "conversion/conversion_run.h"
#include "platform/console_device.h"
#include "platform/host_file.h"

namespace {

class StandardErrorDiagnostics final : public ostrel::DiagnosticSink {
 public:
  void Report(const ostrel::Diagnostic& diagnostic) override {
    ostrel::platform::WriteStandardError(ostrel::FormatDiagnostic(diagnostic) + '\n');
  }
};

}  // namespace

int main(int argc, char** argv) {
  ostrel::platform::StandardConsole console;
  ostrel::Terminal terminal(console, ostrel::TypeAheadFrom(ostrel::CommandLineText(argc, argv)));
  ostrel::InOut streams(terminal);
  StandardErrorDiagnostics diagnostics;
  if (auto error = ostrel::RunConversion(streams, diagnostics)) {
    diagnostics.Report(*error);
    return 1;
  }
  return 0;
}
