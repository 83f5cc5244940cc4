// The file dialogues ("in> ", "out> ", " overwrite? "), which open the
// run's two files, and the character streams over them and the screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"
#include "files/file_system.h"
#include "interfaces/char_streams.h"

namespace ostrel {

class InOut final : public CharStreams {
 public:
  // The reasons for refused answers go to `messages`, when given.
  explicit InOut(Terminal& terminal, MessageSink* messages = nullptr)
      : terminal_(terminal), messages_(messages) {}

  // Each asks until its file is open (true) or Escape abandoned it (false);
  // an existing output, FIFO or device is written only when the user agrees.
  Result<bool> ChooseInputFile(std::string_view ext) override { return Choose(false, ext); }
  Result<bool> ChooseOutputFile(std::string_view ext) override { return Choose(true, ext); }

  bool MapInput(platform::MappedInput& mapped) override {
    return input_.isOpen && !input_.host->MapForReading(input_.handle, inputSize_, mapped);
  }
  std::size_t ReadBytes(char* bytes, std::size_t size) override;
  // A signal stops the writing.
  void WriteDiskText(std::string_view bytes) override {
    if (output_.isOpen && !SignalArrived()) FileWriteDiskText(output_, bytes);
  }
  void WriteText(std::string_view text) override { terminal_.TermWriteText(text); }
  void WriteLineEnd() override { terminal_.TermWriteLineEnd(); }
  void CloseInput() override { FileClose(input_); }
  void CloseOutput(bool endMark) override;
  std::string InputName() const override { return input_.hostName; }
  std::size_t InputSize() const override { return inputSize_; }
  // The last name read is the output's.
  std::string OutputName() const override { return name_.substr(shownFrom_); }
  std::optional<Error> Failure() const override { return failure_; }

 private:
  Result<bool> Choose(bool output, std::string_view defaultExt);
  // After the prompt, one name into name_, the key that ended it into lastKey_.
  std::optional<Error> ReadFileName(std::string_view prompt, std::string_view defaultExt);
  // " overwrite? ", answered Y or N into lastKey_.
  std::optional<Error> AskOverwrite();
  // Opens name_ as `f`: false when refused with nothing more to say. The
  // output is never the input, by whatever name or link it is reached.
  Result<bool> Open(FileRec& f, bool output);

  // A signal that ends the run becomes the failure, unless one came before.
  bool SignalArrived();

  Terminal& terminal_;
  MessageSink* const messages_;
  char lastKey_ = '\0';
  bool refusalDropsTypeAhead_ = false;  // a name from the command line, not empty
  NameSource nameSource_ = NameSource::kKeys;  // a whole word of the command line, or keys
  std::string name_;
  std::size_t shownFrom_ = 0;  // where the name as shown, without "DK:", starts in name_

  FileRec input_;
  FileRec output_;
  std::size_t inputSize_ = 0;
  std::optional<Error> failure_;
};

}  // namespace ostrel
