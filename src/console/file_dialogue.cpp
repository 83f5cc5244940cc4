#include "console/file_dialogue.h"

#include "console/in_out.h"
#include "files/file_system.h"
#include "platform/signals.h"

namespace ostrel {
namespace {

constexpr std::string_view kMediumPrefix = "DK:";
// The prefix and at most 80 typed characters.
constexpr std::size_t kMaxNameLength = 83;

// The last part of a path, after its last folder separator: only it says
// whether the name has an extension ("v1.2/FW" has none). A backslash
// counts on every host, since the host names turn it into a separator
// where it is no separator of the system's own.
std::string_view LastPart(std::string_view name) {
  const std::size_t separator = name.find_last_of("/\\");
  return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

// Where the last character of `name` starts, after `from`: a character of
// several bytes in UTF-8 is erased whole; a byte that starts none alone.
std::size_t LastCharacterAt(std::string_view name, std::size_t from) {
  std::size_t at = name.size() - 1;
  while (at > from && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) --at;
  if ((static_cast<unsigned char>(name[at]) & 0xC0) != 0xC0) at = name.size() - 1;
  return at;
}

// The end of the run, when a signal that ends it came while a file was
// opened (the open of a FIFO waits for its other end).
std::optional<Error> SignalEnd() {
  const int signal = platform::PendingSignal();
  if (signal == 0) return std::nullopt;
  return SignalEnding(signal);
}

}  // namespace

std::optional<Error> FileDialogue::ReadKey() {
  const Result<char> key = terminal_.TermRead();
  if (!key) return key.error();
  lastKey_ = *key;
  return std::nullopt;
}

Result<bool> FileDialogue::AskOverwrite() {
  terminal_.KeysWanted();
  terminal_.TermWriteText(" overwrite? ");
  do {
    if (auto end = ReadKey()) return *std::move(end);
    if (lastKey_ >= 'a' && lastKey_ <= 'z') lastKey_ = static_cast<char>(lastKey_ - 32);
  } while (lastKey_ != 'Y' && lastKey_ != 'N');
  terminal_.TermWrite(lastKey_);
  return lastKey_ == 'Y';
}

void FileDialogue::Refused(const std::optional<Error>& reason) {
  if (reason && messages_ != nullptr) messages_->ReportRefusal(*reason);
  if (nameTypedAhead_ && !nameEmpty_) terminal_.DropTypeAhead();
}

std::optional<Error> FileDialogue::ReadFileName(std::string_view defaultExt) {
  name_ = kMediumPrefix;
  // A word of the command line is one name, blanks and all, as long as the
  // host takes; the rules below are those of keys typed at the console.
  const std::optional<std::string> word = terminal_.TakeTypedAheadWord();
  nameSource_ = word ? NameSource::kCommandLine : NameSource::kKeys;
  const std::size_t longest = word ? std::string::npos : kMaxNameLength;
  if (word) {
    name_ += *word;
    for (const char ch : *word) terminal_.TermWrite(ch);
  }
  for (;;) {
    if (auto end = ReadKey()) return end;
    const auto code = static_cast<unsigned char>(lastKey_);
    if (lastKey_ == kDeleteKey || lastKey_ == kBackspaceKey) {
      if (name_.size() > kMediumPrefix.size()) {
        terminal_.TermWrite(kDeleteKey);
        name_.erase(LastCharacterAt(name_, kMediumPrefix.size()));
      }
    } else if (code > 32) {
      if (name_.size() < longest) {
        terminal_.TermWrite(lastKey_);
        name_ += lastKey_;
      }
    } else {
      break;  // Enter, a blank, Escape and every other control key end the name
    }
  }
  nameTypedAhead_ = terminal_.LastKeyTypedAhead();
  nameEmpty_ = name_.size() == kMediumPrefix.size();
  // A medium typed by the user, one character and a colon, takes the place
  // of "DK:".
  std::size_t nameStart = kMediumPrefix.size();
  if (name_.size() >= kMediumPrefix.size() + 2 && name_[kMediumPrefix.size() + 1] == ':') {
    name_.erase(0, kMediumPrefix.size());
    nameStart = 2;
  }
  shownFrom_ = nameStart == kMediumPrefix.size() ? kMediumPrefix.size() : 0;
  // The name as it stands decides: a dot typed and erased again does not
  // count, and a one-letter name behind a medium is a name like any other.
  const std::string_view name = std::string_view(name_).substr(nameStart);
  if (!name.empty() && LastPart(name).find('.') == std::string_view::npos &&
      name_.size() < longest) {
    // The default extension is shown in one write, as far as it fits.
    const std::size_t from = name_.size();
    name_ += '.';
    name_ += defaultExt.substr(0, longest - name_.size());
    terminal_.TermWriteText(std::string_view(name_).substr(from));
  }
  return std::nullopt;
}

Result<bool> FileDialogue::ChooseInput(std::string_view defaultExt) {
  for (;;) {
    terminal_.KeysWanted();
    terminal_.TermWriteText("in> ");
    if (auto end = ReadFileName(defaultExt)) return *std::move(end);
    if (lastKey_ == kEscapeKey) {
      terminal_.TermWriteLineEnd();
      return false;
    }
    // The open may wait for a FIFO's writer, and the reading after it long.
    terminal_.KeysPaused();
    const Result<bool> open = files_.OpenInput(name_, nameSource_);
    if (open && *open) {
      terminal_.TermWriteLineEnd();
      return true;
    }
    // An open that waited for a FIFO's writer gives up for a signal.
    if (auto end = SignalEnd()) return *std::move(end);
    terminal_.TermWriteText(" not found");
    terminal_.TermWriteLineEnd();
    Refused(open ? std::nullopt : std::optional<Error>(open.error()));
  }
}

Result<bool> FileDialogue::ChooseOutput(std::string_view defaultExt) {
  for (;;) {
    terminal_.KeysWanted();
    terminal_.TermWriteText("out> ");
    if (auto end = ReadFileName(defaultExt)) return *std::move(end);
    // Opening a FIFO or a device may act on it: asked about first.
    const bool special = lastKey_ != kEscapeKey &&
                         FileKindOf(name_, nameSource_) == platform::FileKind::kOther;
    if (special) {
      const Result<bool> answer = AskOverwrite();
      if (!answer) return answer.error();
      if (!*answer) lastKey_ = kEscapeKey;
    }
    if (lastKey_ == kEscapeKey) {
      terminal_.TermWriteLineEnd();
      return false;
    }
    terminal_.KeysPaused();  // the open may wait for a FIFO's reader
    const Result<bool> open = files_.OpenOutput(name_, nameSource_);
    if (!open || !*open) {
      if (auto end = SignalEnd()) return *std::move(end);
      terminal_.TermWriteLineEnd();
      Refused(open ? std::nullopt : std::optional<Error>(open.error()));
      continue;
    }
    if (!special && !files_.OutputIsNew()) {
      const Result<bool> answer = AskOverwrite();
      // Never written, so left as it was.
      if (!answer || !*answer) files_.DeclineOutput();
      if (!answer) return answer.error();
      if (!*answer) {
        terminal_.TermWriteLineEnd();
        return false;
      }
    }
    // That was the last answer: the terminal has its own settings back
    // while the run converts.
    terminal_.KeysDone();
    terminal_.TermWriteLineEnd();
    return true;
  }
}

}  // namespace ostrel
