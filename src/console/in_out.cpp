#include "console/in_out.h"

#include "platform/signals.h"

namespace ostrel {
namespace {

// Why a lookup left `f` closed, when there is more to say than that the
// file is not found or than the prompt that comes again: false otherwise.
Result<bool> Refusal(const FileRec& f, bool output) {
  if (!f.failure || f.failure->message.empty()) return false;
  return Error{ErrorKind::kFailed, f.hostName, 0,
               (output ? "cannot write: " : "cannot read: ") + f.failure->message,
               f.failure->code};
}

bool SameFile(const FileRec& f, const platform::FileIdentity& identity) {
  const Result<platform::FileIdentity> found = f.host->Identify(f.handle);
  return found && *found == identity;
}

}  // namespace

Result<bool> InOut::ChooseInputFile(std::string_view defaultExt) {
  return dialogue_.ChooseInput(defaultExt);
}

Result<bool> InOut::ChooseOutputFile(std::string_view defaultExt) {
  Result<bool> chosen = dialogue_.ChooseOutput(defaultExt);
  if (chosen && *chosen) outputName_ = dialogue_.ShownName();
  return chosen;
}

Result<bool> InOut::OpenInput(std::string_view name, NameSource source) {
  FileLookup(input_, name, false, source);
  if (!input_.isOpen) return Refusal(input_, false);
  const Result<std::uint64_t> size = input_.host->Size(input_.handle);
  inputSize_ = size ? static_cast<std::size_t>(*size) : 0;
  if (const Result<platform::FileIdentity> identity = input_.host->Identify(input_.handle)) {
    inputIdentity_ = *identity;
  }
  return true;
}

Result<bool> InOut::OpenOutput(std::string_view name, NameSource source) {
  FileLookup(output_, name, true, source);
  if (!output_.isOpen) return Refusal(output_, true);
  // Writing the input would destroy it before it was read.
  if (inputIdentity_ && SameFile(output_, *inputIdentity_)) {
    FileClose(output_);  // never written, so left as it was
    return Error{ErrorKind::kFailed, output_.hostName, 0, "cannot write: it is the input file"};
  }
  return true;
}

bool InOut::SignalArrived() {
  const int signal = platform::PendingSignal();
  if (signal == 0) return false;
  Fail(SignalEnding(signal));
  return true;
}

bool InOut::MapInput(platform::MappedInput& mapped) {
  return input_.isOpen && !input_.host->MapForReading(input_.handle, inputSize_, mapped);
}

std::size_t InOut::ReadBytes(char* bytes, std::size_t size) {
  ioOk_ = false;
  // A signal is looked for once a piece, which is soon enough for a person.
  if (!input_.isOpen || failure_ || SignalArrived()) return 0;
  const Result<std::size_t> got = input_.host->Read(input_.handle, bytes, size);
  if (!got) {
    // A read that waited on a FIFO gave up for a signal; any other failure
    // must not pass for the end of the text.
    if (!SignalArrived()) {
      Fail(Error{ErrorKind::kFailed, input_.hostName, 0, "cannot read: " + got.error().message});
    }
    return 0;
  }
  ioOk_ = *got == size;
  return *got;
}

void InOut::WriteDiskText(std::string_view bytes) {
  // The run ends once the text is handed over, when a signal came.
  if (output_.isOpen && !SignalArrived()) FileWriteDiskText(output_, bytes);
}

void InOut::CloseInput() {
  if (input_.isOpen) FileClose(input_);
}

void InOut::CloseOutput(bool endMark) {
  if (!output_.isOpen) return;
  // A signal that came while writing stopped the text short of its end.
  if (SignalArrived() || failure_) {
    FileAbandon(output_);
  } else {
    // The user agreed to have an older file written over: it holds the new
    // text, even an empty one.
    FileEmptyIfUnwritten(output_);
    FileClose(output_, endMark);
  }
  // One that came during the close kept the text from taking the older
  // file's place.
  SignalArrived();
  if (output_.failure) {
    Fail(Error{ErrorKind::kFailed, output_.hostName, 0,
               "cannot write: " + output_.failure->message});
  }
}

}  // namespace ostrel
