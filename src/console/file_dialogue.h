// The file dialogues: "in> " and "out> ", a name typed with echo and
// erasing, completed with "DK:" and a default extension, and the
// " overwrite? " question.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"
#include "files/file_names.h"
#include "interfaces/error.h"

namespace ostrel {

class InOut;  // console/in_out.h: the files the dialogue opens

class FileDialogue {
 public:
  // The reasons for refused answers go to `messages`, when given.
  FileDialogue(Terminal& terminal, InOut& files, MessageSink* messages = nullptr)
      : terminal_(terminal), files_(files), messages_(messages) {}

  // Each asks until its file is open in `files` (true), or Escape abandoned
  // it (false); the error when the console ran dry or a signal came. An
  // existing output, or a FIFO or a device before it is opened, is written
  // over only when the user agrees.
  Result<bool> ChooseInput(std::string_view defaultExt);
  Result<bool> ChooseOutput(std::string_view defaultExt);

  // The last name as shown: without the "DK:" that the dialogue adds.
  std::string ShownName() const { return name_.substr(shownFrom_); }

 private:
  // One name into name_, a whole word of the command line or keys, and the
  // key that ended it in lastKey_.
  std::optional<Error> ReadFileName(std::string_view defaultExt);
  std::optional<Error> ReadKey();
  // " overwrite? ", answered Y (true) or N.
  Result<bool> AskOverwrite();
  // After a refused answer: why, when there is more to say, and a name
  // from the command line takes the answers after it along, so that none
  // lands in the question asked again. An empty answer (two blanks in a
  // row, or the blank after an overwrite answer) takes nothing along.
  void Refused(const std::optional<Error>& reason);

  Terminal& terminal_;
  InOut& files_;
  MessageSink* const messages_;
  char lastKey_ = '\0';
  bool nameTypedAhead_ = false;  // the key that ended the name came from the command line
  bool nameEmpty_ = false;       // nothing was typed but the key that ended it
  NameSource nameSource_ = NameSource::kKeys;  // a whole word of the command line, or keys
  std::string name_;
  std::size_t shownFrom_ = 0;  // where the name as shown starts in name_
};

}  // namespace ostrel
