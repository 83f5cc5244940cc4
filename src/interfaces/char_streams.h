// The character streams, as the conversion run uses them: reads come from
// the input file that the dialogue chose (file_choosing.h), the converted
// text goes to the chosen output file, and the headings to the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "interfaces/error.h"

namespace ostrel::platform {
class MappedInput;  // platform/mapped_input.h
}  // namespace ostrel::platform

namespace ostrel {

// The input's text ended at an end mark (0x1A) that is not the last byte
// of the input: the bytes after it are never read as text.
struct EndMarkStop {
  // How many follow it in the file; not known of an input that is not a
  // regular file, whose reading ends at the mark.
  std::optional<std::uint64_t> bytesAfter;
};

class CharStreams {
 public:
  virtual ~CharStreams() = default;

  // True after a read that delivered what it was asked for; false once a
  // read met the end of the input.
  virtual bool ioOk() const = 0;

  // The input's bytes as the file holds them. MapInput maps a regular file
  // read-only, and is false where the stream maps none; ReadBytes then
  // delivers up to `size` of them, fewer only at the end, which leaves
  // ioOk() false, or at a failure.
  virtual bool MapInput(platform::MappedInput&) { return false; }
  virtual std::size_t ReadBytes(char* bytes, std::size_t size) = 0;
  // Text in the disk text format already, each line end as CR LF or as LF
  // alone, to the output as it stands.
  virtual void WriteDiskText(std::string_view bytes) = 0;
  // A text to the screen, up to its first character with code 0, and a
  // line end there.
  virtual void WriteText(std::string_view text) = 0;
  virtual void WriteLineEnd() = 0;
  virtual void CloseInput() = 0;
  // A finished output ends with the end mark unless `endMark` is false.
  virtual void CloseOutput(bool endMark) = 0;

  // Set once the streams cannot go on (a file failed, a signal came); the
  // run then stops and hands it on.
  virtual std::optional<Error> Failure() const = 0;
};

}  // namespace ostrel
