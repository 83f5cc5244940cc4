// The file-choosing dialogues, as the conversion run uses them: each asks
// for a name until a file is open or the dialogue is abandoned, and tells
// the character streams (char_streams.h) which file they now read or write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "interfaces/error.h"

namespace ostrel {

class FileChoosing {
 public:
  virtual ~FileChoosing() = default;

  // True when a file was opened, false when the dialogue was abandoned;
  // the error when it could not go on.
  virtual Result<bool> ChooseInputFile(std::string_view defaultExt) = 0;
  virtual Result<bool> ChooseOutputFile(std::string_view defaultExt) = 0;

  // The chosen input file's name as the host sees it, and its size in
  // bytes, which bounds the text it holds.
  virtual std::string InputName() const = 0;
  virtual std::size_t InputSize() const = 0;
  // The chosen output file's name as its dialogue showed it, extension
  // included, without the medium it was given by default.
  virtual std::string OutputName() const = 0;
};

}  // namespace ostrel
