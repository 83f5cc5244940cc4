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
#include "interfaces/part_runner.h"
#include "text/line_end.h"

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

  // True after a read that delivered a character; false at the end of the
  // input.
  virtual bool ioOk() const = 0;

  // Delivers the next character of the input, each line end as EolChar;
  // at the end, the character with code 0 and ioOk() false.
  virtual void ReadChar(char& ch) = 0;
  virtual void WriteChar(char ch) = 0;
  virtual void WriteText(std::string_view text) = 0;

  // The block form of ReadChar, under exactly its rules: delivers what
  // repeated ReadChar calls would, until `size` characters are delivered or
  // a read meets the end, which leaves ioOk() false; returns how many it
  // delivered. Streams that can do better than a call per character do so
  // here.
  virtual std::size_t ReadChars(char* chars, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
      char ch = '\0';
      ReadChar(ch);
      if (!ioOk()) break;
      chars[got++] = ch;
    }
    return got;
  }
  // ReadChars, with the decoding of a large piece into characters shared
  // among the threads of `parts` where the stream can share it.
  virtual std::size_t ReadCharsSharing(char* chars, std::size_t size, PartRunner& parts) {
    (void)parts;
    return ReadChars(chars, size);
  }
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
  virtual void WriteLineEnd() = 0;
  // Set once a read stopped at an end mark with bytes after it; asked
  // before the input is closed.
  virtual std::optional<EndMarkStop> InputEndMarkStop() const { return std::nullopt; }
  virtual void CloseInput() = 0;
  // A finished output ends with the end mark unless `endMark` is false.
  virtual void CloseOutput(bool endMark) = 0;

  // Set once the streams cannot go on (the console ran dry, a file failed);
  // the run then stops and hands it on.
  virtual std::optional<Error> Failure() const = 0;
};

}  // namespace ostrel
