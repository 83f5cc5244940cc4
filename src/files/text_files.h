// The run's two disk text files: the input it reads, the output it writes,
// and what failed in them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_names.h"
#include "files/file_rec.h"
#include "interfaces/char_streams.h"
#include "interfaces/error.h"

namespace ostrel {

class TextFiles {
 public:
  // Looks the input up by its full name (see file_names.h): true when it
  // was found and is open, false when it was not found; the error when it
  // was refused for a reason to tell (see RefusalReason).
  Result<bool> OpenInput(std::string_view name, NameSource source = NameSource::kKeys);
  // The input's name as the host sees it, and its size in bytes, which
  // bounds the text it holds.
  const std::string& InputName() const { return inputName_; }
  std::size_t InputSize() const { return inputSize_; }

  // Maps the input read-only; false when the host maps no such file, which
  // is then read with ReadBytes.
  bool MapInput(platform::MappedInput& mapped);
  // Up to `size` of the input's bytes as they stand, fewer only at its end
  // or at a failure (ReadFailure).
  std::size_t ReadBytes(char* bytes, std::size_t size);
  void CloseInput();

  // Looks the output up, creating it when missing: true when it is open,
  // false when it was refused with nothing more to say; the error that
  // tells why, otherwise. The input itself is refused, by whatever name or
  // link it is reached.
  Result<bool> OpenOutput(std::string_view name, NameSource source = NameSource::kKeys);
  // The lookup created the file: no older one is written over.
  bool OutputIsNew() const { return output_.newFlag; }
  // The name stands for a FIFO or a device, which its open alone may act
  // on: its reader would see an end. Asked before it is opened.
  static bool IsSpecial(std::string_view name, NameSource source = NameSource::kKeys);
  // Closes an output that the user did not want written over: never
  // written, it is left as it was.
  void DeclineOutput();

  // Bytes in the disk text format already, each line end as CR LF.
  void WriteDiskText(std::string_view bytes);
  // A finished output holds the new text, even an empty one, and ends with
  // the end mark unless `endMark` is false; an unfinished one leaves the
  // older file as it was, or no file where there was none (one written in
  // place keeps what was written, without the end mark).
  void CloseOutput(bool finished, bool endMark = true);

  // What failed in the input's reads since it was opened, or in the
  // output's writes and close, as "cannot read: ..." or "cannot write: ..."
  // with the file's name. A read that waited on a FIFO and gave up for a
  // signal fails too.
  std::optional<Error> ReadFailure() const;
  std::optional<Error> WriteFailure() const;

 private:
  FileRec input_;
  FileRec output_;
  std::string inputName_;
  std::string outputName_;
  std::size_t inputSize_ = 0;
  // Which file the input is, when it is a regular one.
  std::optional<platform::FileIdentity> inputIdentity_;
};

}  // namespace ostrel
