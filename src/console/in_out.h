// The file dialogues ("in> ", "out> ") and the character streams over the
// terminal and the disk text files.
#pragma once

#include <optional>
#include <string>

#include "console/terminal.h"
#include "files/file_system.h"
#include "interfaces/char_streams.h"

namespace ostrel {

class InOut final : public CharStreams {
 public:
  explicit InOut(Terminal& terminal) : terminal_(terminal) {}

  bool ioOk() const override { return ioOk_; }
  void ChooseInputFile(std::string_view defaultExt) override;
  void ChooseOutputFile(std::string_view defaultExt) override;
  void ReadChar(char& ch) override;
  void WriteChar(char ch) override;
  std::size_t ReadChars(char* chars, std::size_t size) override;
  std::size_t ReadCharsSharing(char* chars, std::size_t size, PartRunner& parts) override;
  void WriteChars(std::string_view chars) override;
  void WriteDiskText(std::string_view bytes) override;
  void WriteText(std::string_view text) override;
  void WriteLineEnd() override;
  void CloseInput() override;
  void CloseOutput() override;
  std::string InputName() const override { return inputName_; }
  std::size_t InputSize() const override { return inputSize_; }
  std::optional<Diagnostic> Failure() const override { return failure_; }

 private:
  // Reads one name into nameBuf_ and leaves the key that ended it in lastKey_.
  // False when the console has no more keys.
  bool ReadFileName(std::string_view defaultExt);
  bool ReadKey(char& key);
  // Whether a signal has come that ends the run; it becomes the failure.
  bool SignalArrived();
  std::size_t ReadFileChars(char* chars, std::size_t size, PartRunner* parts);
  void NoteReadFailure();

  Terminal& terminal_;
  FileRec input_;
  FileRec output_;
  std::size_t inputSize_ = 0;
  bool ioOk_ = false;
  bool inputOpen_ = false;
  bool outputOpen_ = false;
  char lastKey_ = '\0';
  std::string nameBuf_;
  std::string inputName_;
  std::string outputName_;
  std::optional<Diagnostic> failure_;
};

}  // namespace ostrel
