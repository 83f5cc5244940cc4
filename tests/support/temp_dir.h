// A fresh directory for a test's real files, removed with them at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace ostrel::testing {

class TempDir {
 public:
  TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
  // In `parent` rather than the system's temporary directory.
  explicit TempDir(const std::filesystem::path& parent) {
#ifdef _WIN32
    // No mkdtemp: a name of its own is tried until its directory is new.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const auto path = parent / ("ostrel-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(path)) path_ = path.string();
    }
    if (path_.empty()) throw std::runtime_error("no temporary directory");
#else
    std::string pattern = (parent / "ostrel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }
  // Every file in the directory with its bytes, to show that a run changed none.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      const std::string name = entry.path().filename().string();
      files[name] = Read(name);
    }
    return files;
  }

 private:
  std::string path_;
};

}  // namespace ostrel::testing
