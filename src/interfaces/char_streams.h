// The console as the run sees it: the dialogues that choose the files,
// and the streams over them and the screen, in one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "interfaces/error.h"

namespace ostrel::platform {
class MappedInput;  // platform/mapped_input.h
}  // namespace ostrel::platform

namespace ostrel {

class CharStreams {
 public:
  virtual ~CharStreams() = default;

  // False when the dialogue was abandoned.
  virtual Result<bool> ChooseInputFile(std::string_view defaultExt) = 0;
  virtual Result<bool> ChooseOutputFile(std::string_view defaultExt) = 0;

  // The input's name as the host sees it, and its size in bytes.
  virtual std::string InputName() const = 0;
  virtual std::size_t InputSize() const = 0;
  // The output's name as its dialogue showed it.
  virtual std::string OutputName() const = 0;

  // A regular file is mapped; another input is read, and a read that gives
  // less than it was asked for met the end or a failure.
  virtual bool MapInput(platform::MappedInput&) { return false; }
  virtual std::size_t ReadBytes(char* bytes, std::size_t size) = 0;
  // Text with its line ends already as the output wants them.
  virtual void WriteDiskText(std::string_view bytes) = 0;
  // A text to the screen.
  virtual void WriteText(std::string_view text) = 0;
  virtual void WriteLineEnd() = 0;
  virtual void CloseInput() = 0;
  // A finished output ends with the end mark unless `endMark` is false.
  virtual void CloseOutput(bool endMark) = 0;

  // Set once the streams cannot go on: a file failed, or a signal came.
  virtual std::optional<Error> Failure() const = 0;
};

}  // namespace ostrel
