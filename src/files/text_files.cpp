#include "files/text_files.h"

#include "files/file_system.h"
#include "files/host_failures.h"
#include "platform/host_files.h"

namespace ostrel {

namespace {

// Why a lookup refused `f`, when there is more to say than that it did:
// the error; false otherwise.
Result<bool> Refusal(const FileRec& f, bool output) {
  std::string reason = RefusalReason(f, output);
  if (reason.empty()) return false;
  return Error{ErrorKind::kFailed, f.hostName, 0,
               (output ? "cannot write: " : "cannot read: ") + std::move(reason), f.hostError};
}

}  // namespace

Result<bool> TextFiles::OpenInput(std::string_view name, NameSource source) {
  FileLookup(input_, name, false, source);
  if (input_.result != resOk) return Refusal(input_, false);
  inputName_ = input_.hostName;
  inputSize_ = static_cast<std::size_t>(FileSize(input_));
  platform::FileIdentity identity;
  inputIdentity_.reset();
  if (input_.host->Identify(input_.handle, identity) == 0) inputIdentity_ = identity;
  return true;
}

bool TextFiles::MapInput(platform::MappedInput& mapped) {
  if (!input_.isOpen) return false;
  return input_.host->MapForReading(input_.handle, inputSize_, mapped) == 0;
}

std::size_t TextFiles::ReadBytes(char* bytes, std::size_t size) {
  if (!input_.isOpen || input_.hostError != 0) return 0;
  std::size_t got = 0;
  input_.hostError = input_.host->Read(input_.handle, bytes, size, got);
  return input_.hostError == 0 ? got : 0;
}

void TextFiles::CloseInput() {
  if (input_.isOpen) FileClose(input_);
}

Result<bool> TextFiles::OpenOutput(std::string_view name, NameSource source) {
  FileLookup(output_, name, true, source);
  if (output_.result != resOk) return Refusal(output_, true);
  // Writing the input would destroy it before it was read: the same file
  // by another name, a link or another case is the same input.
  platform::FileIdentity identity;
  if (inputIdentity_ && output_.host->Identify(output_.handle, identity) == 0 &&
      identity == *inputIdentity_) {
    FileClose(output_);  // never written, so left as it was
    return Error{ErrorKind::kFailed, output_.hostName, 0, "cannot write: it is the input file"};
  }
  outputName_ = output_.hostName;
  return true;
}

void TextFiles::DeclineOutput() { FileClose(output_); }

void TextFiles::WriteChar(char ch) { FileWriteChar(output_, ch); }

void TextFiles::WriteDiskText(std::string_view bytes) { FileWriteDiskText(output_, bytes); }

void TextFiles::CloseOutput(bool finished, bool endMark) {
  if (!output_.isOpen) return;
  if (finished) {
    // The user agreed to have an older file written over: it holds the new
    // text, even an empty one.
    FileEmptyIfUnwritten(output_);
    FileClose(output_, endMark);
  } else {
    FileAbandon(output_);
  }
}

bool TextFiles::IsSpecial(std::string_view name, NameSource source) {
  return FileKindOf(name, source) == platform::FileKind::kOther;
}

std::optional<Error> TextFiles::ReadFailure() const {
  // A read that failed also ends the text; it must not pass for the end.
  if (input_.hostError == 0) return std::nullopt;
  return Error{ErrorKind::kFailed, inputName_, 0,
               "cannot read: " + platform::ErrorText(input_.hostError)};
}

std::optional<Error> TextFiles::WriteFailure() const {
  // The writes say nothing; the record keeps the first failure for the close.
  if (output_.hostError == 0) return std::nullopt;
  return Error{ErrorKind::kFailed, outputName_, 0,
               "cannot write: " + platform::ErrorText(output_.hostError)};
}

}  // namespace ostrel
