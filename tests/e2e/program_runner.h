// Runs the built program in a directory of its own, with standard input from
// a pipe or a pseudo-terminal, and collects what it wrote and its exit code.
#pragma once

#include <string>
#include <vector>

namespace ostrel::e2e {

struct ProgramResult {
  int exitCode = -1;   // -1 when it did not exit normally (killed, timed out)
  std::string out;     // standard output, or everything shown on the terminal
  std::string err;     // standard error (pipes only)
};

// A fresh temporary directory, removed with its files at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// Standard input is a pipe fed with `input` and then closed.
ProgramResult RunWithPipes(const TempDir& dir, const std::vector<std::string>& args,
                           const std::string& input = "");

// Standard input, output and error are one pseudo-terminal; `keys` are typed
// into it. Output post-processing is off on the terminal, so the bytes are
// exactly those the program wrote.
ProgramResult RunOnTerminal(const TempDir& dir, const std::vector<std::string>& args,
                            const std::string& keys = "");

}  // namespace ostrel::e2e
