// The console side that the run sees: the file dialogues that choose its
// two disk files, the streams over those files, and the headings on the
// screen.
#pragma once

#include <optional>
#include <string>

#include "console/file_dialogue.h"
#include "console/terminal.h"
#include "files/file_system.h"
#include "interfaces/char_streams.h"
#include "interfaces/file_choosing.h"

namespace ostrel {

class InOut final : public FileChoosing, public CharStreams {
 public:
  // The reasons for refused answers go to `messages`, when given.
  explicit InOut(Terminal& terminal, MessageSink* messages = nullptr)
      : terminal_(terminal), dialogue_(terminal, *this, messages) {}

  bool ioOk() const override { return ioOk_; }
  Result<bool> ChooseInputFile(std::string_view defaultExt) override;
  Result<bool> ChooseOutputFile(std::string_view defaultExt) override;
  bool MapInput(platform::MappedInput& mapped) override;
  std::size_t ReadBytes(char* bytes, std::size_t size) override;
  void WriteDiskText(std::string_view bytes) override;
  void WriteText(std::string_view text) override { terminal_.TermWriteText(text); }
  void WriteLineEnd() override { terminal_.TermWriteLineEnd(); }
  void CloseInput() override;
  void CloseOutput(bool endMark) override;
  std::string InputName() const override { return input_.hostName; }
  std::size_t InputSize() const override { return inputSize_; }
  std::string OutputName() const override { return outputName_; }
  std::optional<Error> Failure() const override { return failure_; }

  // For the dialogue: true when the file is open, false when it was refused
  // with nothing more to say, the error that tells why otherwise. The
  // output is never the input, by whatever name or link it is reached.
  Result<bool> OpenInput(std::string_view name, NameSource source);
  Result<bool> OpenOutput(std::string_view name, NameSource source);
  bool OutputIsNew() const { return output_.newFlag; }
  // An output the user would not have written over is left as it was.
  void DeclineOutput() { FileClose(output_); }

 private:
  // Whether a signal has come that ends the run; it becomes the failure.
  bool SignalArrived();
  void Fail(std::optional<Error> failure) {
    if (!failure_) failure_ = std::move(failure);  // the first one counts
  }

  Terminal& terminal_;
  FileDialogue dialogue_;
  FileRec input_;
  FileRec output_;
  std::size_t inputSize_ = 0;
  std::optional<platform::FileIdentity> inputIdentity_;  // of a regular file
  bool ioOk_ = false;
  std::string outputName_;
  std::optional<Error> failure_;
};

}  // namespace ostrel
