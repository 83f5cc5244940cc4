// The file dialogues on arbitrary keys. A model of the dialogue runs over
// the same keys and asks a second, identical disk the same lookups; the
// screen must be exactly what it shows, and no name handed to the disk may
// be longer than the 83 characters the entry keeps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/in_out.h"
#include "console/terminal.h"
#include "files/file_system.h"
#include "fuzz/fuzz_input.h"
#include "support/fake_console.h"
#include "support/fake_host_files.h"
#include "text/line_end.h"

namespace ostrel::fuzz {
namespace name_entry_model {

// Counts the medium too, so 80 characters can be typed, even when the name brings a medium of its
// own.
constexpr std::size_t kMaxName = 83;

// Called once for each of the two disks, which must start out alike for their logs to be
// comparable. Both extensions have a plain file, a read-only one and a directory.
inline void Files(testing::FakeHostFiles& host) {
  host.files["IN.OBJ"].bytes = ":00000001FF\r\n";
  host.files["A.OBJ"].bytes = "";
  host.files["OUT.MOT"].bytes = "S9030000FC\r\n";
  host.files["RO.OBJ"].writable = false;
  host.files["RO.MOT"].writable = false;
  host.files["D.OBJ"].directory = true;
  host.files["D.MOT"].directory = true;
}

struct Outcome {
  std::string screen;
  bool ioOk = false;
  bool ended = false;  // the keys ran out or Ctrl-C came
};

class Dialogue {
 public:
  // The first `typedAhead` keys come from the command line.
  Dialogue(std::string keys, std::size_t typedAhead, bool output, std::string_view ext)
      : keys_(std::move(keys)), typedAhead_(typedAhead), output_(output), ext_(ext) {}

  // Runs against the disk in use.
  Outcome Run() {
    for (;;) {
      Show(output_ ? "out> " : "in> ");
      std::string name;
      char last = 0;
      if (!Entry(name, last)) return End();
      // A name from the command line that is refused takes the words
      // typed ahead after it along; an empty one names nothing.
      const bool dropsTypeAhead = at_ <= typedAhead_ && name != "DK:";
      bool done = last == kEscapeKey;
      bool open = false;
      if (!done) {
        FileLookup(file_, name, output_);
        const bool ok = file_.isOpen;
        if (!output_) {
          if (!ok) Show(" not found");
          done = ok;
          open = ok;
        } else if (ok) {
          done = true;
          open = true;
          if (!file_.newFlag) {
            Show(" overwrite? ");
            char answer = 0;
            do {
              if (!Key(answer)) {
                FileClose(file_);
                return End();
              }
              if (answer >= 'a' && answer <= 'z') answer = static_cast<char>(answer - 32);
            } while (answer != 'Y' && answer != 'N');
            Show(std::string(1, answer));
            if (answer == 'N') {
              FileClose(file_);
              open = false;
            }
          }
        }
      }
      Show("\r\n");
      if (done) {
        outcome_.ioOk = open;
        return outcome_;
      }
      if (dropsTypeAhead) at_ = std::max(at_, typedAhead_);
    }
  }

 private:
  bool Key(char& key) {
    // Ctrl-C is not taken off the keys, so any later read would stop at it again.
    if (at_ == keys_.size() || keys_[at_] == kCtrlCKey) return false;
    key = keys_[at_++];
    if (key == '\r') key = kEolChar;
    return true;
  }
  void Show(std::string_view chars) { outcome_.screen += chars; }
  Outcome End() {
    outcome_.ended = true;
    outcome_.ioOk = false;
    return outcome_;
  }

  // "DK:" and what was typed, or the typed name alone when it starts with a
  // medium of its own; the extension when the name's last part, after its
  // last slash or backslash, has no dot.
  bool Entry(std::string& name, char& last) {
    std::string typed;
    for (;;) {
      if (!Key(last)) return false;
      if (last == kDeleteKey || last == kBackspaceKey) {
        if (!typed.empty()) {
          // A UTF-8 character goes whole: its lead byte and those after it.
          std::size_t at = typed.size() - 1;
          while (at > 0 && (static_cast<unsigned char>(typed[at]) & 0xC0) == 0x80) --at;
          if ((static_cast<unsigned char>(typed[at]) & 0xC0) != 0xC0) at = typed.size() - 1;
          typed.erase(at);
          Show("\b \b");
        }
      } else if (static_cast<unsigned char>(last) > 32) {
        if (typed.size() < kMaxName - 3) {
          typed += last;
          Show(std::string(1, last));
        }
      } else {
        break;
      }
    }
    const bool medium = typed.size() >= 2 && typed[1] == ':';
    name = medium ? typed : "DK:" + typed;
    const std::string_view bare = std::string_view(typed).substr(medium ? 2 : 0);
    const std::string_view leaf = bare.substr(bare.find_last_of("/\\") + 1);
    if (!bare.empty() && leaf.find('.') == std::string_view::npos && name.size() < kMaxName) {
      std::string tail = "." + std::string(ext_);
      tail.resize(std::min(tail.size(), kMaxName - name.size()));
      name += tail;
      Show(tail);
    }
    return true;
  }

  std::string keys_;
  std::size_t typedAhead_;
  std::size_t at_ = 0;
  bool output_;
  std::string_view ext_;
  FileRec file_;
  Outcome outcome_;
};

}  // namespace name_entry_model

inline std::string Printable(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const auto code = static_cast<unsigned char>(ch);
    if (code >= 32 && code < 127) {
      out += ch;
    } else {
      // The code is unsigned, so both halves index the digits within 0 to 15.
      out += "\\x" + std::string(1, "0123456789abcdef"[code >> 4]) + "0123456789abcdef"[code & 15];
    }
  }
  return out;
}

// The words of a command line from `bytes`: split at blanks, each kept to
// the characters a typed name takes, so that a word whole is the same name
// as its keys; and the keys they type.
inline std::vector<std::string> CommandLineWords(std::string_view bytes, std::string& keys) {
  std::vector<std::string> words(1);
  for (const char ch : bytes) {
    const auto code = static_cast<unsigned char>(ch);
    if (ch == ' ') {
      words.emplace_back();
    } else if (code > 32 && ch != kDeleteKey) {
      words.back() += ch;
    }
  }
  std::size_t first = 0;
  while (first < words.size() && words[first].empty()) ++first;
  words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(first));
  keys.clear();
  for (std::size_t i = 0; i < words.size(); ++i) {
    keys += words[i] + (i + 1 < words.size() ? " " : "\r");
  }
  return words;
}

// The first byte picks the dialogue and how many bytes make the command
// line's words; the rest are the keys.
inline bool CheckNameEntry(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t how = in.Byte();
  const bool output = (how & 1) != 0;
  std::string typeAhead;
  const std::vector<std::string> words = CommandLineWords(in.Bytes(how >> 1 & 7), typeAhead);
  const std::string typed = in.Bytes(4096);
  const std::string_view ext = output ? "MOT" : "OBJ";

  name_entry_model::Outcome got;
  testing::FakeHostFiles disk;
  name_entry_model::Files(disk);
  {
    testing::ScopedHost scoped(disk);
    std::vector<int> keys;
    for (char key : typed) keys.push_back(static_cast<unsigned char>(key));
    testing::FakeConsole console(keys, false);
    Terminal terminal(console, words);
    InOut streams(terminal);
    const Result<bool> chosen =
        output ? streams.ChooseOutputFile(ext) : streams.ChooseInputFile(ext);
    got.screen = console.screen;
    got.ioOk = chosen && *chosen;
    got.ended = !chosen;
  }
  for (const std::string& call : disk.log) {
    for (std::string_view kind : {"open ", "create "}) {
      if (call.rfind(kind, 0) == 0 && call.size() - kind.size() > name_entry_model::kMaxName) {
        return Mismatch("a name of " + std::to_string(call.size() - kind.size()) + " characters: " + call);
      }
    }
  }

  testing::FakeHostFiles host;
  name_entry_model::Files(host);
  name_entry_model::Outcome want;
  {
    testing::ScopedHost scoped(host);
    want = name_entry_model::Dialogue(typeAhead + typed, typeAhead.size(), output, ext).Run();
  }
  if (got.screen != want.screen) {
    return Mismatch("screen\n  got:  " + Printable(got.screen) + "\n  want: " + Printable(want.screen));
  }
  if (got.ioOk != want.ioOk || got.ended != want.ended) {
    return Mismatch("ioOk " + std::to_string(got.ioOk) + " ended " + std::to_string(got.ended) +
                    ", want " + std::to_string(want.ioOk) + " " + std::to_string(want.ended));
  }
  if (disk.log != host.log || disk.files.size() != host.files.size()) {
    return Mismatch("the disk was asked other things");
  }
  return true;
}

}  // namespace ostrel::fuzz
