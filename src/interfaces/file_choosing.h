// The file-choosing dialogues, as the run uses them: each asks for a name
// until the file is open for the character streams (char_streams.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "interfaces/error.h"

namespace ostrel {

class FileChoosing {
 public:
  virtual ~FileChoosing() = default;

  // True when a file was opened, false when the dialogue was abandoned.
  virtual Result<bool> ChooseInputFile(std::string_view defaultExt) = 0;
  virtual Result<bool> ChooseOutputFile(std::string_view defaultExt) = 0;

  // The input's name as the host sees it, and its size in bytes.
  virtual std::string InputName() const = 0;
  virtual std::size_t InputSize() const = 0;
  // The output's name as its dialogue showed it.
  virtual std::string OutputName() const = 0;
};

}  // namespace ostrel
