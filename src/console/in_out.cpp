#include "console/in_out.h"

#include "platform/signals.h"

namespace ostrel {
namespace {

// The prefix and at most 80 typed characters.
constexpr std::size_t kMaxNameLength = 83;

Error FileFailure(const FileRec& f, bool writing, const Error& failure) {
  return {ErrorKind::kFailed, f.hostName, 0,
          (writing ? "cannot write: " : "cannot read: ") + failure.message, failure.code};
}

}  // namespace

std::optional<Error> InOut::AskOverwrite() {
  terminal_.KeysWanted();
  terminal_.TermWriteText(" overwrite? ");
  do {
    const Result<char> key = terminal_.TermRead();
    if (!key) return key.error();
    lastKey_ = Upper(*key);
  } while (lastKey_ != 'Y' && lastKey_ != 'N');
  terminal_.TermWrite(lastKey_);
  return std::nullopt;
}

std::optional<Error> InOut::ReadFileName(std::string_view prompt, std::string_view defaultExt) {
  terminal_.KeysWanted();
  terminal_.TermWriteText(prompt);
  name_ = kCurrentMedium;
  // A word of the command line is one name, blanks and all; the rules below are the keys'.
  const std::optional<std::string> word = terminal_.TakeTypedAheadWord();
  nameSource_ = word ? NameSource::kCommandLine : NameSource::kKeys;
  const std::size_t longest = word ? std::string::npos : kMaxNameLength;
  if (word) {
    name_ += *word;
    for (const char ch : *word) terminal_.TermWrite(ch);
  }
  for (;;) {
    const Result<char> key = terminal_.TermRead();
    if (!key) return key.error();
    lastKey_ = *key;
    if (lastKey_ == kDeleteKey || lastKey_ == kBackspaceKey) {
      if (name_.size() > kCurrentMedium.size()) {
        terminal_.TermWrite(kDeleteKey);
        // A character of several bytes in UTF-8 goes whole, a stray byte alone.
        std::size_t at = name_.size() - 1;
        while (at > kCurrentMedium.size() && (name_[at] & 0xC0) == 0x80) --at;
        if ((name_[at] & 0xC0) != 0xC0) at = name_.size() - 1;
        name_.erase(at);
      }
    } else if (static_cast<unsigned char>(lastKey_) <= 32) {
      break;  // Enter, a blank, Escape and every other control key end the name
    } else if (name_.size() < longest) {
      terminal_.TermWrite(lastKey_);
      name_ += lastKey_;
    }
  }
  refusalDropsTypeAhead_ =
      terminal_.LastKeyTypedAhead() && name_.size() > kCurrentMedium.size();
  // A typed medium, a character and a colon, takes the place of "DK:" and is shown.
  const bool typedMedium =
      name_.size() >= kCurrentMedium.size() + 2 && name_[kCurrentMedium.size() + 1] == ':';
  if (typedMedium) name_.erase(0, kCurrentMedium.size());
  shownFrom_ = typedMedium ? 0 : kCurrentMedium.size();
  // Only the last part of the name after its medium says whether it has an
  // extension ("v1.2/FW" has none); a backslash separates on every host.
  const std::string_view name = std::string_view(name_).substr(typedMedium ? 2 : shownFrom_);
  const std::string_view lastPart = name.substr(name.find_last_of("/\\") + 1);  // npos + 1 is 0
  if (!name.empty() && lastPart.find('.') == std::string_view::npos && name_.size() < longest) {
    // The default extension is shown in one write, as far as it fits.
    const std::size_t from = name_.size();
    name_ += '.';
    name_ += defaultExt.substr(0, longest - name_.size());
    terminal_.TermWriteText(std::string_view(name_).substr(from));
  }
  return std::nullopt;
}

Result<bool> InOut::Choose(bool output, std::string_view defaultExt) {
  FileRec& f = output ? output_ : input_;
  for (;;) {
    if (auto end = ReadFileName(output ? "out> " : "in> ", defaultExt)) return *std::move(end);
    // Opening a FIFO or a device may act on it: as an output, asked about first.
    const std::optional<std::string> hostName = HostNameOf(name_, nameSource_);
    const bool special = output && lastKey_ != kEscapeKey && hostName &&
                         HostFilesInUse().IsSpecial(*hostName);
    if (auto end = special ? AskOverwrite() : std::nullopt) return *std::move(end);
    if (lastKey_ == kEscapeKey || lastKey_ == 'N') {
      terminal_.TermWriteLineEnd();
      return false;
    }
    terminal_.KeysPaused();  // the open may wait for a FIFO's other end
    const Result<bool> open = Open(f, output);
    if (open && *open) {
      if (auto end = output && !special && !f.newFlag ? AskOverwrite() : std::nullopt) {
        return *std::move(end);
      }
      if (lastKey_ == 'N') {
        FileClose(f);  // never written, so left as it was
        terminal_.TermWriteLineEnd();
        return false;
      }
      // The output's was the last answer: the terminal gets its own settings back.
      if (output) terminal_.KeysDone();
      terminal_.TermWriteLineEnd();
      return true;
    }
    // An open that waited for a FIFO's other end gives up for a signal.
    if (SignalArrived()) return *failure_;
    if (!output) terminal_.TermWriteText(" not found");
    terminal_.TermWriteLineEnd();
    if (!open && messages_ != nullptr) messages_->ReportRefusal(open.error());
    // A refused name from the command line drops the words after it, meant
    // for other questions; an empty one (two blanks) drops nothing.
    if (refusalDropsTypeAhead_) terminal_.DropTypeAhead();
  }
}

Result<bool> InOut::Open(FileRec& f, bool output) {
  FileLookup(f, name_, output, nameSource_);
  if (!f.isOpen) {
    if (f.failure->message.empty()) return false;
    return FileFailure(f, output, *f.failure);
  }
  // Writing the input would destroy it before it was read.
  if (output && f.identity && f.identity == input_.identity) {
    FileClose(f);  // never written, so left as it was
    return Error{ErrorKind::kFailed, f.hostName, 0, "cannot write: it is the input file"};
  }
  if (!output) {
    const Result<std::uint64_t> size = f.host->Size(f.handle);
    inputSize_ = size ? static_cast<std::size_t>(*size) : 0;
  }
  return true;
}

bool InOut::SignalArrived() {
  const int signal = platform::PendingSignal();
  if (signal == 0) return false;
  if (!failure_) failure_ = SignalEnding(signal);
  return true;
}

std::size_t InOut::ReadBytes(char* bytes, std::size_t size) {
  // A signal is looked for once a piece, which is soon enough for a person.
  if (!input_.isOpen || failure_ || SignalArrived()) return 0;
  const Result<std::size_t> got = input_.host->Read(input_.handle, bytes, size);
  if (!got) {
    // A read that waited on a FIFO may have given up for a signal.
    if (!SignalArrived()) failure_ = FileFailure(input_, false, got.error());
    return 0;
  }
  return *got;
}

void InOut::CloseOutput(bool endMark) {
  // A signal that came while writing stopped the text short of its end.
  if (SignalArrived() || failure_) {
    FileAbandon(output_);
  } else {
    // An older file the user agreed to write over holds even an empty text.
    FileEmptyIfUnwritten(output_);
    FileClose(output_, endMark);
  }
  // One that came during the close kept the text from its place.
  SignalArrived();
  if (output_.failure && !failure_) failure_ = FileFailure(output_, true, *output_.failure);
}

}  // namespace ostrel
