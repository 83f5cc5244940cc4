#include "console/in_out.h"

#include "platform/signals.h"
#include "text/line_end.h"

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

void InOut::ReadChar(char& ch) {
  if (inputOpen_) {
    // A signal ends the reading of a large file, too.
    if (SignalArrived()) {
      ch = '\0';
      ioOk_ = false;
      return;
    }
    ioOk_ = files_.ReadChar(ch);
    NoteReadFailure();
    return;
  }
  // Keys come from the terminal while no input is open.
  const Result<char> key = terminal_.TermRead();
  ioOk_ = static_cast<bool>(key);
  ch = ioOk_ ? *key : '\0';
  if (!key) Fail(key.error());
}

std::size_t InOut::ReadChars(char* chars, std::size_t size) {
  return ReadFileChars(chars, size, nullptr);
}

std::size_t InOut::ReadCharsSharing(char* chars, std::size_t size, PartRunner& parts) {
  return ReadFileChars(chars, size, &parts);
}

std::size_t InOut::ReadFileChars(char* chars, std::size_t size, PartRunner* parts) {
  // Keys come one at a time whatever the form.
  if (!inputOpen_ || size == 0) return CharStreams::ReadChars(chars, size);
  // A signal is looked for once a block, which is soon enough for a person.
  if (SignalArrived()) {
    ioOk_ = false;
    return 0;
  }
  bool ended = false;
  const std::size_t got = files_.ReadChars(chars, size, parts, ended);
  ioOk_ = !ended;
  NoteReadFailure();
  return got;
}

void InOut::WriteChar(char ch) {
  if (outputOpen_) {
    if (SignalArrived()) return;  // the run ends once the text is handed over
    files_.WriteChar(ch);
  } else {
    terminal_.TermWrite(ch);
  }
}

void InOut::WriteDiskText(std::string_view bytes) {
  if (!outputOpen_) {
    CharStreams::WriteDiskText(bytes);
    return;
  }
  if (SignalArrived()) return;
  files_.WriteDiskText(bytes);
}

void InOut::WriteText(std::string_view text) {
  if (!outputOpen_) {
    terminal_.TermWriteText(text);
    return;
  }
  for (char ch : text) {
    if (ch == '\0') return;
    files_.WriteChar(ch);
  }
}

void InOut::WriteLineEnd() {
  if (outputOpen_) {
    files_.WriteChar(kEolChar);
  } else {
    terminal_.TermWriteLineEnd();
  }
}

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
