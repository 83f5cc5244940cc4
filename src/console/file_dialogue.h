// The file dialogues: "in> " and "out> ", a name typed with echo and
// erasing, completed with "DK:" and a default extension, and the
// " overwrite? " question.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"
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
  FileDialogue(Terminal& terminal, TextFiles& files) : terminal_(terminal), files_(files) {}

  // Asks until an existing file is named, which is then open for reading.
  DialogueEnd ChooseInput(std::string_view defaultExt);
  // Asks until a file is created, or an existing one may be written over.
  DialogueEnd ChooseOutput(std::string_view defaultExt);

  // Why the last dialogue stopped.
  const std::optional<Error>& StopReason() const { return stopReason_; }

 private:
  // Reads one name into name_ and leaves the key that ended it in lastKey_.
  // False when the console has no more keys.
  bool ReadFileName(std::string_view defaultExt);
  bool ReadKey(char& key);
  // Whether a signal that ends the run came while a file was opened (the
  // open of a FIFO waits for its other end).
  bool SignalArrived();

  Terminal& terminal_;
  TextFiles& files_;
  char lastKey_ = '\0';
  std::string name_;
  std::optional<Error> stopReason_;
};

}  // namespace ostrel
