#include "console/terminal.h"

#include <utility>

#include "conversion/hex_record.h"

namespace ostrel {
namespace {

// The characters a DOS file name may hold.
bool IsFileNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-.:\\^_~@`").find(c) != std::string_view::npos;
}

}  // namespace

std::string CommandLineText(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    text += ' ';
    text += argv[i];
  }
  return text;
}

std::string TypeAheadFrom(std::string_view commandLine) {
  // A command tail that runs straight on from the program's name starts
  // with the rest of that name, which is not an answer.
  std::size_t at = 0;
  if (at < commandLine.size() && IsFileNameChar(commandLine[at])) {
    while (at < commandLine.size() && IsFileNameChar(commandLine[at])) ++at;
  }
  while (at < commandLine.size() && commandLine[at] == ' ') ++at;
  if (at == commandLine.size()) return {};
  return std::string(commandLine.substr(at)) + '\r';
}

Terminal::Terminal(platform::ConsoleDevice& console, std::string typeAhead)
    : console_(console), typeAhead_(std::move(typeAhead)) {}

bool Terminal::TermRead(char& key) {
  if (typeAheadAt_ < typeAhead_.size()) {
    key = typeAhead_[typeAheadAt_++];
  } else {
    const int code = console_.ReadKey();
    if (code < 0) return false;
    key = static_cast<char>(code);
  }
  if (key == '\r') key = kEolChar;
  return true;
}

void Terminal::TermWrite(char ch) {
  if (ch == kDeleteKey) {
    console_.Write("\b \b");
  } else if (ch == kEolChar) {
    console_.Write("\r\n");
  } else {
    console_.Write(std::string_view(&ch, 1));
  }
}

void Terminal::TermWriteText(std::string_view text) {
  for (char ch : text) {
    if (ch == '\0') return;
    TermWrite(ch);
  }
}

void Terminal::TermWriteLineEnd() { TermWrite(kEolChar); }

}  // namespace ostrel
