#include "console/in_out.h"

#include "platform/host_files.h"
#include "platform/signals.h"
#include "text/line_end.h"

namespace ostrel {
namespace {

constexpr std::string_view kMediumPrefix = "DK:";
// The prefix and at most 80 typed characters.
constexpr std::size_t kMaxNameLength = 83;

}  // namespace

bool InOut::ReadKey(char& key) {
  if (terminal_.TermRead(key)) return true;
  failure_ = terminal_.EndReason();
  return false;
}

bool InOut::ReadFileName(std::string_view defaultExt) {
  nameBuf_ = kMediumPrefix;
  for (;;) {
    if (!ReadKey(lastKey_)) return false;
    const auto code = static_cast<unsigned char>(lastKey_);
    if (lastKey_ == kDeleteKey || lastKey_ == kBackspaceKey) {
      if (nameBuf_.size() > kMediumPrefix.size()) {
        terminal_.TermWrite(kDeleteKey);
        nameBuf_.pop_back();
      }
    } else if (code > 32) {
      if (nameBuf_.size() < kMaxNameLength) {
        terminal_.TermWrite(lastKey_);
        nameBuf_ += lastKey_;
      }
    } else {
      break;  // Enter, a blank, Escape and every other control key end the name
    }
  }
  // A medium typed by the user, one character and a colon, takes the place
  // of "DK:".
  std::size_t nameStart = kMediumPrefix.size();
  if (nameBuf_.size() >= kMediumPrefix.size() + 2 && nameBuf_[kMediumPrefix.size() + 1] == ':') {
    nameBuf_.erase(0, kMediumPrefix.size());
    nameStart = 2;
  }
  // The name as it stands decides: a dot typed and erased again does not
  // count, and a one-letter name behind a medium is a name like any other.
  const std::string_view name = std::string_view(nameBuf_).substr(nameStart);
  if (!name.empty() && name.find('.') == std::string_view::npos &&
      nameBuf_.size() < kMaxNameLength) {
    // The default extension is shown in one write, as far as it fits.
    const std::size_t from = nameBuf_.size();
    nameBuf_ += '.';
    nameBuf_ += defaultExt.substr(0, kMaxNameLength - nameBuf_.size());
    terminal_.TermWriteText(std::string_view(nameBuf_).substr(from));
  }
  return true;
}

void InOut::ChooseInputFile(std::string_view defaultExt) {
  for (;;) {
    terminal_.KeysWanted();
    terminal_.TermWriteText("in> ");
    if (!ReadFileName(defaultExt)) return;
    bool found = false;
    if (lastKey_ != kEscapeKey) {
      // The open may wait for a FIFO's writer, and the reading after it long.
      terminal_.KeysPaused();
      FileLookup(input_, nameBuf_, false);
      found = input_.result == resOk;
      if (found) {
        inputName_ = input_.hostName;
        inputSize_ = static_cast<std::size_t>(FileSize(input_));
      }
      // An open that waited for a FIFO's writer gives up for a signal.
      if (!found && SignalArrived()) return;
      if (!found) terminal_.TermWriteText(" not found");
    }
    terminal_.TermWriteLineEnd();
    if (lastKey_ == kEscapeKey || found) break;
  }
  inputOpen_ = lastKey_ != kEscapeKey;
  ioOk_ = inputOpen_;
}

void InOut::ChooseOutputFile(std::string_view defaultExt) {
  for (;;) {
    terminal_.KeysWanted();
    terminal_.TermWriteText("out> ");
    if (!ReadFileName(defaultExt)) return;
    bool opened = false;
    if (lastKey_ != kEscapeKey) {
      terminal_.KeysPaused();  // the open may wait for a FIFO's reader
      FileLookup(output_, nameBuf_, true);
      opened = output_.result == resOk;
      if (!opened && SignalArrived()) return;
      if (opened) outputName_ = output_.hostName;
      if (opened && !output_.newFlag) {
        terminal_.KeysWanted();
        terminal_.TermWriteText(" overwrite? ");
        do {
          if (!ReadKey(lastKey_)) {
            FileClose(output_);
            return;
          }
          if (lastKey_ >= 'a' && lastKey_ <= 'z') lastKey_ = static_cast<char>(lastKey_ - 32);
        } while (lastKey_ != 'Y' && lastKey_ != 'N');
        terminal_.TermWrite(lastKey_);
        if (lastKey_ == 'N') {
          FileClose(output_);  // never written, so left as it was
          lastKey_ = kEscapeKey;
        }
      }
    }
    // That was the last answer: the terminal has its own settings back
    // while the run converts.
    if (opened && lastKey_ != kEscapeKey) terminal_.KeysDone();
    terminal_.TermWriteLineEnd();
    if (lastKey_ == kEscapeKey || opened) break;
  }
  outputOpen_ = lastKey_ != kEscapeKey;
  ioOk_ = outputOpen_;
}

bool InOut::SignalArrived() {
  const int signal = platform::PendingSignal();
  if (signal == 0) return false;
  if (!failure_) failure_ = SignalEnding(signal);
  return true;
}

void InOut::NoteReadFailure() {
  // A read that waited on a FIFO gave up for a signal.
  if (input_.hostError != 0 && SignalArrived()) return;
  // A block that cannot be read also ends the text; it must not pass for the end.
  if (input_.hostError != 0 && !failure_) {
    failure_ = Diagnostic{Severity::kError, inputName_, 0,
                          "cannot read: " + platform::ErrorText(input_.hostError)};
  }
}

void InOut::ReadChar(char& ch) {
  if (inputOpen_) {
    // A signal ends the reading of a large file, too.
    if (SignalArrived()) {
      ch = '\0';
      ioOk_ = false;
      return;
    }
    FileReadChar(input_, ch);
    ioOk_ = !input_.eof;
    NoteReadFailure();
    return;
  }
  ioOk_ = ReadKey(ch);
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
  const std::size_t got = FileReadChars(input_, chars, size, parts);
  ioOk_ = !input_.eof;
  NoteReadFailure();
  return got;
}

void InOut::WriteChar(char ch) {
  if (outputOpen_) {
    if (SignalArrived()) return;  // the run ends once the text is handed over
    FileWriteChar(output_, ch);
  } else {
    terminal_.TermWrite(ch);
  }
}

void InOut::WriteChars(std::string_view chars) {
  if (!outputOpen_) {
    for (char ch : chars) terminal_.TermWrite(ch);
    return;
  }
  if (SignalArrived()) return;
  FileWriteChars(output_, chars);
}

void InOut::WriteDiskText(std::string_view bytes) {
  if (!outputOpen_) {
    CharStreams::WriteDiskText(bytes);
    return;
  }
  if (SignalArrived()) return;
  FileWriteDiskText(output_, bytes);
}

void InOut::WriteText(std::string_view text) {
  if (!outputOpen_) {
    terminal_.TermWriteText(text);
    return;
  }
  for (char ch : text) {
    if (ch == '\0') return;
    FileWriteChar(output_, ch);
  }
}

void InOut::WriteLineEnd() {
  if (outputOpen_) {
    FileWriteChar(output_, kEolChar);
  } else {
    terminal_.TermWriteLineEnd();
  }
}

void InOut::CloseInput() {
  if (!inputOpen_) return;
  FileClose(input_);
  inputOpen_ = false;
}

void InOut::CloseOutput() {
  if (!outputOpen_) return;
  // A signal that came while writing stopped the text short of its end.
  SignalArrived();
  if (failure_) {
    FileAbandon(output_);
  } else {
    // The user agreed to have an older file written over: it holds the new
    // text, even an empty one.
    FileEmptyIfUnwritten(output_);
    FileClose(output_);
  }
  outputOpen_ = false;
  // The writes say nothing; the record kept the first failure for the close.
  if (output_.hostError != 0 && !failure_) {
    failure_ = Diagnostic{Severity::kError, outputName_, 0,
                          "cannot write: " + platform::ErrorText(output_.hostError)};
  }
}

}  // namespace ostrel
