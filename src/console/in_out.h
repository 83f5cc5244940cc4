// The character streams over the terminal and the disk text files, and the
// file dialogues that choose the files: reads come from the chosen input,
// the disk text goes to the chosen output, and the texts to the screen.
#pragma once

#include <optional>
#include <string>

#include "console/file_dialogue.h"
#include "console/terminal.h"
#include "files/text_files.h"
#include "interfaces/char_streams.h"
#include "interfaces/file_choosing.h"

namespace ostrel {

class InOut final : public FileChoosing, public CharStreams {
 public:
  // The reasons for refused answers go to `messages`, when given.
  explicit InOut(Terminal& terminal, MessageSink* messages = nullptr)
      : terminal_(terminal), dialogue_(terminal, files_, messages) {}

  bool ioOk() const override { return ioOk_; }
  Result<bool> ChooseInputFile(std::string_view defaultExt) override;
  Result<bool> ChooseOutputFile(std::string_view defaultExt) override;
  bool MapInput(platform::MappedInput& mapped) override;
  std::size_t ReadBytes(char* bytes, std::size_t size) override;
  void WriteDiskText(std::string_view bytes) override;
  void WriteText(std::string_view text) override;
  void WriteLineEnd() override;
  void CloseInput() override;
  void CloseOutput(bool endMark) override;
  std::string InputName() const override { return files_.InputName(); }
  std::size_t InputSize() const override { return files_.InputSize(); }
  std::string OutputName() const override { return outputName_; }
  std::optional<Error> Failure() const override { return failure_; }

 private:
  // Whether a signal has come that ends the run; it becomes the failure.
  bool SignalArrived();
  void NoteReadFailure();
  void Fail(const std::optional<Error>& failure) {
    if (!failure_) failure_ = failure;  // the first one counts
  }

  Terminal& terminal_;
  TextFiles files_;
  FileDialogue dialogue_;
  bool ioOk_ = false;
  bool inputOpen_ = false;
  bool outputOpen_ = false;
  std::string outputName_;
  std::optional<Error> failure_;
};

}  // namespace ostrel
