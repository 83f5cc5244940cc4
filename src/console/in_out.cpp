#include "console/in_out.h"

#include "conversion/hex_record.h"
#include "platform/host_file.h"

namespace ostrel {
namespace {

constexpr std::string_view kMediumPrefix = "DK:";
// The prefix and at most 80 typed characters.
constexpr std::size_t kMaxNameLength = 83;

}  // namespace

std::string HostNameOf(std::string_view name) {
  if (!name.starts_with(kMediumPrefix)) return std::string(name);
  name.remove_prefix(kMediumPrefix.size());
  return std::string(name.substr(0, name.find(' ')));
}

bool InOut::ReadKey(char& key) {
  if (terminal_.TermRead(key)) return true;
  failure_ = Diagnostic{Severity::kError, "", 0, "console input ended before the dialogue was done"};
  return false;
}

bool InOut::ReadFileName(std::string_view defaultExt) {
  nameBuf_ = kMediumPrefix;
  bool dotTyped = false;
  for (;;) {
    if (!ReadKey(lastKey_)) return false;
    const auto code = static_cast<unsigned char>(lastKey_);
    if (lastKey_ == kDeleteKey || lastKey_ == kBackspaceKey) {
      if (nameBuf_.size() > kMediumPrefix.size()) {
        terminal_.TermWrite(kDeleteKey);
        nameBuf_.pop_back();
      }
    } else if (code > 32) {
      if (nameBuf_.size() < kMaxNameLength) {
        terminal_.TermWrite(lastKey_);
        nameBuf_ += lastKey_;
        if (lastKey_ == '.') dotTyped = true;
      }
    } else {
      break;  // Enter, a blank, Escape and every other control key end the name
    }
  }
  // A medium typed by the user takes the place of "DK:".
  if (nameBuf_.size() >= kMediumPrefix.size() + 2 && nameBuf_[kMediumPrefix.size() + 1] == ':') {
    nameBuf_.erase(0, kMediumPrefix.size());
  }
  if (nameBuf_.size() > kMediumPrefix.size() && !dotTyped && nameBuf_.size() < kMaxNameLength) {
    terminal_.TermWrite('.');
    nameBuf_ += '.';
    for (char c : defaultExt) {
      if (nameBuf_.size() >= kMaxNameLength) break;
      terminal_.TermWrite(c);
      nameBuf_ += c;
    }
  }
  return true;
}

void InOut::ChooseInputFile(std::string_view defaultExt) {
  for (;;) {
    terminal_.TermWriteText("in> ");
    if (!ReadFileName(defaultExt)) return;
    bool found = false;
    if (lastKey_ != kEscapeKey) {
      inputName_ = HostNameOf(nameBuf_);
      found = input_.Open(inputName_) == 0;
      if (!found) terminal_.TermWriteText(" not found");
    }
    terminal_.TermWriteLineEnd();
    if (lastKey_ == kEscapeKey || found) break;
  }
  inputOpen_ = lastKey_ != kEscapeKey;
  ioOk_ = inputOpen_;
}

void InOut::ChooseOutputFile(std::string_view defaultExt) {
  for (;;) {
    terminal_.TermWriteText("out> ");
    if (!ReadFileName(defaultExt)) return;
    bool opened = false;
    if (lastKey_ != kEscapeKey) {
      outputName_ = HostNameOf(nameBuf_);
      bool created = false;
      opened = output_.Open(outputName_, created) == 0;
      if (opened && !created) {
        terminal_.TermWriteText(" overwrite? ");
        do {
          if (!ReadKey(lastKey_)) {
            output_.Abandon();
            return;
          }
          if (lastKey_ >= 'a' && lastKey_ <= 'z') lastKey_ = static_cast<char>(lastKey_ - 32);
        } while (lastKey_ != 'Y' && lastKey_ != 'N');
        terminal_.TermWrite(lastKey_);
        if (lastKey_ == 'N') {
          output_.Abandon();
          lastKey_ = kEscapeKey;
        }
      }
    }
    terminal_.TermWriteLineEnd();
    if (lastKey_ == kEscapeKey || opened) break;
  }
  outputOpen_ = lastKey_ != kEscapeKey;
  ioOk_ = outputOpen_;
}

void InOut::ReadChar(char& ch) {
  if (inputOpen_) {
    ioOk_ = input_.ReadChar(ch);
    if (input_.ReadError() != 0 && !failure_) {
      failure_ = Diagnostic{Severity::kError, inputName_, 0,
                            "cannot read: " + platform::ErrorText(input_.ReadError())};
    }
    return;
  }
  ioOk_ = ReadKey(ch);
}

void InOut::WriteChar(char ch) {
  if (outputOpen_) {
    output_.WriteChar(ch);
  } else {
    terminal_.TermWrite(ch);
  }
}

void InOut::WriteText(std::string_view text) {
  if (!outputOpen_) {
    terminal_.TermWriteText(text);
    return;
  }
  for (char ch : text) {
    if (ch == '\0') return;
    output_.WriteChar(ch);
  }
}

void InOut::WriteLineEnd() {
  if (outputOpen_) {
    output_.WriteChar(kEolChar);
  } else {
    terminal_.TermWriteLineEnd();
  }
}

void InOut::CloseInput() {
  if (!inputOpen_) return;
  input_.Close();
  inputOpen_ = false;
}

void InOut::CloseOutput() {
  if (!outputOpen_) return;
  const int error = output_.Close();
  outputOpen_ = false;
  if (error != 0 && !failure_) {
    failure_ = Diagnostic{Severity::kError, outputName_, 0,
                          "cannot write: " + platform::ErrorText(error)};
  }
}

}  // namespace ostrel
