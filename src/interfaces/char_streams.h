// The character streams, as the conversion run uses them: reads come from
// the input file that the dialogue chose (file_choosing.h), writes go to the
// chosen output file, or to the screen while none is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "interfaces/error.h"
#include "text/line_end.h"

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

  // True after a dialogue that opened a file, and after a read that
  // delivered what it was asked for; false after an abandoned dialogue and
  // at the end of the input.
  virtual bool ioOk() const = 0;

  virtual void WriteChar(char ch) = 0;
  virtual void WriteText(std::string_view text) = 0;

  // Writes text that is in the disk text format already, each line end as
  // CR LF (and no other CR in it), as WriteChar would write the same text
  // with EolChar line ends; or each line end as LF alone, which WriteChar
  // writes as it stands. Streams that write files take the bytes as they
  // stand.
  virtual void WriteDiskText(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
        WriteChar(kEolChar);
        ++at;
      } else {
        WriteChar(bytes[at]);
      }
    }
  }
  // The input's bytes as the file holds them. MapInput maps a regular file
  // read-only, and is false where the stream maps none; ReadBytes then
  // delivers up to `size` of them, fewer only at the end, which leaves
  // ioOk() false, or at a failure.
  virtual bool MapInput(platform::MappedInput&) { return false; }
  virtual std::size_t ReadBytes(char* bytes, std::size_t size) = 0;
  virtual void WriteLineEnd() = 0;
  virtual void CloseInput() = 0;
  // A finished output ends with the end mark unless `endMark` is false.
  virtual void CloseOutput(bool endMark) = 0;

  // Set once the streams cannot go on (the console ran dry, a file failed);
  // the run then stops and hands it on.
  virtual std::optional<Error> Failure() const = 0;
};

}  // namespace ostrel
