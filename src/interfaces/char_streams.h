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
#include "interfaces/part_runner.h"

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

  // True after a read that delivered characters; false once a read met
  // the end of the input.
  virtual bool ioOk() const = 0;

  // Delivers the input's next characters, each line end as EolChar, until
  // `size` characters are delivered or a read meets the end, which leaves
  // ioOk() false; returns how many it delivered.
  virtual std::size_t ReadChars(char* chars, std::size_t size) = 0;
  // ReadChars, with the decoding of a large piece into characters shared
  // among the threads of `parts` where the stream can share it.
  virtual std::size_t ReadCharsSharing(char* chars, std::size_t size, PartRunner& parts) {
    (void)parts;
    return ReadChars(chars, size);
  }
  // Text in the disk text format already, each line end as CR LF or as LF
  // alone, to the output as it stands.
  virtual void WriteDiskText(std::string_view bytes) = 0;
  // A text to the screen, up to its first character with code 0, and a
  // line end there.
  virtual void WriteText(std::string_view text) = 0;
  virtual void WriteLineEnd() = 0;
  // Set once a read stopped at an end mark with bytes after it; asked
  // before the input is closed.
  virtual std::optional<EndMarkStop> InputEndMarkStop() const { return std::nullopt; }
  virtual void CloseInput() = 0;
  // A finished output ends with the end mark unless `endMark` is false.
  virtual void CloseOutput(bool endMark) = 0;

  // Set once the streams cannot go on (a file failed, a signal came); the
  // run then stops and hands it on.
  virtual std::optional<Error> Failure() const = 0;
};

}  // namespace ostrel
