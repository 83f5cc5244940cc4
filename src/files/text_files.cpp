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
               (output ? "cannot write: " : "cannot read: ") + std::move(reason),
               f.failure ? f.failure->code : 0};
}

// The file's size in bytes; 0 when the host cannot tell.
std::uint64_t FileSize(const FileRec& f) {
  const Result<std::uint64_t> size = f.host->Size(f.handle);
  return size ? *size : 0;
}

bool SameFile(const FileRec& f, const platform::FileIdentity& identity) {
  const Result<platform::FileIdentity> found = f.host->Identify(f.handle);
  return found && *found == identity;
}

}  // namespace

Result<bool> TextFiles::OpenInput(std::string_view name, NameSource source) {
  FileLookup(input_, name, false, source);
  if (!input_.isOpen) return Refusal(input_, false);
  inputName_ = input_.hostName;
  inputSize_ = static_cast<std::size_t>(FileSize(input_));
  inputIdentity_.reset();
  if (const Result<platform::FileIdentity> identity = input_.host->Identify(input_.handle)) {
    inputIdentity_ = *identity;
  }
  return true;
}

bool TextFiles::MapInput(platform::MappedInput& mapped) {
  if (!input_.isOpen) return false;
  return !input_.host->MapForReading(input_.handle, inputSize_, mapped);
}

std::size_t TextFiles::ReadBytes(char* bytes, std::size_t size) {
  if (!input_.isOpen || input_.failure) return 0;
  Result<std::size_t> got = input_.host->Read(input_.handle, bytes, size);
  if (got) return *got;
  input_.failure = std::move(got.error());
  return 0;
}

void TextFiles::CloseInput() {
  if (input_.isOpen) FileClose(input_);
}

Result<bool> TextFiles::OpenOutput(std::string_view name, NameSource source) {
  FileLookup(output_, name, true, source);
  if (!output_.isOpen) return Refusal(output_, true);
  // Writing the input would destroy it before it was read: the same file
  // by another name, a link or another case is the same input.
  if (inputIdentity_ && SameFile(output_, *inputIdentity_)) {
    FileClose(output_);  // never written, so left as it was
    return Error{ErrorKind::kFailed, output_.hostName, 0, "cannot write: it is the input file"};
  }
  outputName_ = output_.hostName;
  return true;
}

void TextFiles::DeclineOutput() { FileClose(output_); }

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
  if (!input_.failure) return std::nullopt;
  return Error{ErrorKind::kFailed, inputName_, 0, "cannot read: " + input_.failure->message};
}

std::optional<Error> TextFiles::WriteFailure() const {
  // The writes say nothing; the record keeps the first failure for the close.
  if (!output_.failure) return std::nullopt;
  return Error{ErrorKind::kFailed, outputName_, 0, "cannot write: " + output_.failure->message};
}

}  // namespace ostrel
