// The console: keys in, characters out.
#pragma once

#include <string_view>

namespace ostrel::platform {

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  // The next key's code 0 to 255, or -1 once the console has no more input.
  virtual int ReadKey() = 0;
  // Shown at once, unbuffered.
  virtual void Write(std::string_view chars) = 0;
};

// Standard input's bytes are the keys; the screen is standard output.
class StandardConsole final : public ConsoleDevice {
 public:
  int ReadKey() override;
  void Write(std::string_view chars) override;
};

}  // namespace ostrel::platform
