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

  // Each is true once the file is open in `files`, false when Escape
  // abandoned the dialogue and the caller asks again; the error when the
  // console ran dry or a signal came.
  // Asks until an existing file is named, which is then open for reading.
  Result<bool> ChooseInput(std::string_view defaultExt);
  // Asks until a file is created, or an existing one may be written over.
  // A FIFO or a device is asked about before it is opened, so that one the
  // user keeps is never opened for writing.
  Result<bool> ChooseOutput(std::string_view defaultExt);

  // The name the last dialogue read, as it showed it: what was typed and
  // the default extension, without the medium "DK:" that it adds itself.
  std::string ShownName() const { return name_.substr(shownFrom_); }

 private:
  // Reads one name into name_ and leaves the key that ended it in lastKey_:
  // a whole word of the command line, or keys up to one that ends a name.
  // The error when the console has no more keys.
  std::optional<Error> ReadFileName(std::string_view defaultExt);
  // The next key into lastKey_, or the error that ends the dialogue.
  std::optional<Error> ReadKey();
  // " overwrite? ", answered Y or N: true for Y. The error, with the
  // answer unread, when the console has no more keys.
  Result<bool> AskOverwrite();
  // After a refused answer: why, when the files say more than the dialogue
  // does, and a name from the command line takes the answers typed ahead
  // after it with it, so that none of them lands in the question asked
  // again. An empty answer names nothing and takes nothing along: two
  // blanks in a row on the command line type one, and so does the blank
  // after an overwrite answer.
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
