// A console in memory: keys queued in advance, the screen collected.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_device.h"

namespace ostrel::testing {

// A console in memory. kPause in the keys stands for a moment with nothing
// typed: a wait for the rest of an escape sequence times out there.
constexpr int kPause = -1;

class FakeConsole final : public platform::ConsoleDevice {
 public:
  FakeConsole(std::vector<int> keys, bool terminal) : keys_(keys.begin(), keys.end()), terminal_(terminal) {}

  bool ReadByte(unsigned char& byte) override {
    while (!keys_.empty() && keys_.front() == kPause) keys_.pop_front();
    if (keys_.empty()) return false;
    byte = static_cast<unsigned char>(keys_.front());
    keys_.pop_front();
    return true;
  }
  bool ReadByteWithin(int, unsigned char& byte) override {
    if (!terminal_ || keys_.empty()) return false;
    if (keys_.front() == kPause) {
      keys_.pop_front();
      return false;
    }
    byte = static_cast<unsigned char>(keys_.front());
    keys_.pop_front();
    return true;
  }
  void Write(std::string_view chars) override {
    screen.append(chars);
    writes.emplace_back(chars);
  }

  std::string screen;
  std::vector<std::string> writes;  // the screen, one entry for each write

 private:
  std::deque<int> keys_;
  bool terminal_;
};

}  // namespace ostrel::testing
