#include "console/in_out.h"

#include "platform/signals.h"

namespace ostrel {

Result<bool> InOut::ChooseInputFile(std::string_view defaultExt) {
  Result<bool> chosen = dialogue_.ChooseInput(defaultExt);
  inputOpen_ = chosen && *chosen;
  return chosen;
}

Result<bool> InOut::ChooseOutputFile(std::string_view defaultExt) {
  Result<bool> chosen = dialogue_.ChooseOutput(defaultExt);
  outputOpen_ = chosen && *chosen;
  if (outputOpen_) outputName_ = dialogue_.ShownName();
  return chosen;
}

bool InOut::SignalArrived() {
  const int signal = platform::PendingSignal();
  if (signal == 0) return false;
  Fail(SignalEnding(signal));
  return true;
}

void InOut::NoteReadFailure() {
  // A read that waited on a FIFO gave up for a signal.
  std::optional<Error> failure = files_.ReadFailure();
  if (failure && SignalArrived()) return;
  Fail(failure);
}

bool InOut::MapInput(platform::MappedInput& mapped) {
  return inputOpen_ && files_.MapInput(mapped);
}

std::size_t InOut::ReadBytes(char* bytes, std::size_t size) {
  // A signal is looked for once a piece, which is soon enough for a person.
  if (!inputOpen_ || SignalArrived()) {
    ioOk_ = false;
    return 0;
  }
  const std::size_t got = files_.ReadBytes(bytes, size);
  ioOk_ = got == size;
  NoteReadFailure();
  return got;
}

void InOut::WriteDiskText(std::string_view bytes) {
  // The run ends once the text is handed over, when a signal came.
  if (!outputOpen_ || SignalArrived()) return;
  files_.WriteDiskText(bytes);
}

void InOut::WriteText(std::string_view text) { terminal_.TermWriteText(text); }

void InOut::WriteLineEnd() { terminal_.TermWriteLineEnd(); }

void InOut::CloseInput() {
  if (!inputOpen_) return;
  files_.CloseInput();
  inputOpen_ = false;
}

void InOut::CloseOutput(bool endMark) {
  if (!outputOpen_) return;
  // A signal that came while writing stopped the text short of its end.
  SignalArrived();
  files_.CloseOutput(!failure_, endMark);
  outputOpen_ = false;
  // One that came during the close kept the text from taking the older
  // file's place.
  SignalArrived();
  Fail(files_.WriteFailure());
}

}  // namespace ostrel
