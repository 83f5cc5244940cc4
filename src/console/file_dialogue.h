// The file dialogues: "in> " and "out> ", a name typed with echo and
// erasing, completed with "DK:" and a default extension, and the
// " overwrite? " question.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"
#include "files/file_names.h"
#include "files/text_files.h"
#include "interfaces/error.h"

namespace ostrel {

enum class DialogueEnd {
  kChosen,     // the file is open in `files`
  kAbandoned,  // Escape: the caller asks again
  kStopped,    // the console ran dry or a signal came; StopReason says which
};

class FileDialogue {
 public:
  // The reasons for refused answers go to `messages`, when given.
  FileDialogue(Terminal& terminal, TextFiles& files, MessageSink* messages = nullptr)
      : terminal_(terminal), files_(files), messages_(messages) {}

  // Asks until an existing file is named, which is then open for reading.
  DialogueEnd ChooseInput(std::string_view defaultExt);
  // Asks until a file is created, or an existing one may be written over.
  // A FIFO or a device is asked about before it is opened, so that one the
  // user keeps is never opened for writing.
  DialogueEnd ChooseOutput(std::string_view defaultExt);

  // The name the last dialogue read, as it showed it: what was typed and
  // the default extension, without the medium "DK:" that it adds itself.
  std::string ShownName() const { return name_.substr(shownFrom_); }

  // Why the last dialogue stopped.
  const std::optional<Error>& StopReason() const { return stopReason_; }

 private:
  // Reads one name into name_ and leaves the key that ended it in lastKey_:
  // a whole word of the command line, or keys up to one that ends a name.
  // False when the console has no more keys.
  bool ReadFileName(std::string_view defaultExt);
  bool ReadKey(char& key);
  // " overwrite? ", answered Y or N: true for Y. False, with the answer
  // unread, when the console has no more keys.
  bool AskOverwrite(bool& yes);
  // Whether a signal that ends the run came while a file was opened (the
  // open of a FIFO waits for its other end).
  bool SignalArrived();
  // After a refused answer: why, when the files say more than the dialogue
  // does, and a name from the command line takes the answers typed ahead
  // after it with it, so that none of them lands in the question asked
  // again. An empty answer names nothing and takes nothing along: two
  // blanks in a row type one, as the blank after an overwrite answer
  // does.
  void Refused(const std::optional<Error>& reason);

  Terminal& terminal_;
  TextFiles& files_;
  MessageSink* const messages_;
  char lastKey_ = '\0';
  bool nameTypedAhead_ = false;  // the key that ended the name came from the command line
  bool nameEmpty_ = false;       // nothing was typed but the key that ended it
  NameSource nameSource_ = NameSource::kKeys;  // a whole word of the command line, or keys
  std::string name_;
  std::size_t shownFrom_ = 0;  // where the name as shown starts in name_
  std::optional<Error> stopReason_;
};

}  // namespace ostrel
