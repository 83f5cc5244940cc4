// Host files in memory, for what real files cannot be made to do on cue:
// a failure at a chosen call, a disk that fills up after so many bytes.
// Every call is logged, so tests see how the blocks went.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "platform/host_files.h"

namespace ostrel::testing {

class FakeHostFiles final : public platform::HostFiles {
 public:
  struct File {
    std::string bytes;
    bool directory = false;
    bool writable = true;
  };
  enum class Call {
    kOpen, kCreate, kRead, kWrite, kSize, kTruncate, kClose, kList, kRename, kRemove
  };

  std::map<std::string, File> files;
  // Bytes all files may hold together; a write beyond is short, with ENOSPC.
  std::size_t diskSpace = std::numeric_limits<std::size_t>::max();
  // "open NAME", "create NAME", "read 512", "write 488", ...
  std::vector<std::string> log;

  // The `nth` call (from 1) of `call` fails with `error` and does nothing.
  void FailAt(Call call, int nth, int error) { failures_[call] = {nth, error}; }
  std::size_t OpenHandles() const { return handles_.size(); }

  int Open(const std::string& name, platform::Access access,
           platform::FileHandle& handle) override {
    log.push_back("open " + name);
    if (const int error = Fails(Call::kOpen)) return error;
    const auto file = files.find(name);
    if (file == files.end()) return ENOENT;
    if (file->second.directory) return EISDIR;
    const bool write = access != platform::Access::kReadOnly;
    if (write && !file->second.writable) return EACCES;
    return NewHandle(name, write, handle);
  }
  int Create(const std::string& name, platform::FileHandle& handle) override {
    log.push_back("create " + name);
    if (const int error = Fails(Call::kCreate)) return error;
    if (files.count(name) != 0) return EEXIST;
    files[name] = File{};
    return NewHandle(name, true, handle);
  }
  int Read(platform::FileHandle handle, char* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    if (const int error = Fails(Call::kRead)) return Logged("read failed", error);
    OpenFile& open = handles_.at(handle);
    const std::string& bytes = files.at(open.name).bytes;
    got = open.position < bytes.size() ? std::min(size, bytes.size() - open.position) : 0;
    std::copy_n(bytes.begin() + static_cast<long>(open.position), got, buffer);
    open.position += got;
    return Logged("read " + std::to_string(got), 0);
  }
  int Write(platform::FileHandle handle, const char* bytes, std::size_t size,
            std::size_t& put) override {
    put = 0;
    if (const int error = Fails(Call::kWrite)) return Logged("write failed", error);
    OpenFile& open = handles_.at(handle);
    if (!open.write) return Logged("write refused", EBADF);
    std::string& file = files.at(open.name).bytes;
    std::size_t used = 0;
    for (const auto& [name, other] : files) used += other.bytes.size();
    const std::size_t room = diskSpace > used ? diskSpace - used : 0;
    const std::size_t end = open.position + size;
    const std::size_t growth = end > file.size() ? end - file.size() : 0;
    put = growth <= room ? size : size - (growth - room);
    if (file.size() < open.position + put) file.resize(open.position + put);
    std::copy_n(bytes, put, file.begin() + static_cast<long>(open.position));
    open.position += put;
    return Logged("write " + std::to_string(put), put < size ? ENOSPC : 0);
  }
  int Size(platform::FileHandle handle, std::uint64_t& size) override {
    if (const int error = Fails(Call::kSize)) return error;
    size = files.at(handles_.at(handle).name).bytes.size();
    return 0;
  }
  int Truncate(platform::FileHandle handle, std::uint64_t length) override {
    if (const int error = Fails(Call::kTruncate)) return error;
    files.at(handles_.at(handle).name).bytes.resize(length);
    return Logged("truncate " + std::to_string(length), 0);
  }
  int Close(platform::FileHandle handle) override {
    handles_.erase(handle);  // released whatever the outcome
    if (const int error = Fails(Call::kClose)) return Logged("close failed", error);
    return Logged("close", 0);
  }
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override {
    if (const int error = Fails(Call::kList)) return error;
    names.clear();
    for (const auto& [name, file] : files) {
      const std::size_t slash = name.rfind('/');
      const std::string dir = slash == std::string::npos ? "." : name.substr(0, slash);
      if (dir == path) names.push_back(name.substr(slash + 1));
    }
    return 0;
  }
  // Each name is a file of its own: the fake has no links.
  int Identify(platform::FileHandle handle, platform::FileIdentity& identity) override {
    identity = {0, std::hash<std::string>{}(handles_.at(handle).name)};
    return 0;
  }
  int Rename(const std::string& from, const std::string& to) override {
    log.push_back("rename " + from + " " + to);
    if (const int error = Fails(Call::kRename)) return error;
    const auto file = files.find(from);
    if (file == files.end()) return ENOENT;
    File moved = std::move(file->second);
    files.erase(file);
    files[to] = std::move(moved);
    for (auto& [handle, open] : handles_) {
      if (open.name == from) open.name = to;
    }
    return 0;
  }
  int Remove(const std::string& name) override {
    log.push_back("remove " + name);
    if (const int error = Fails(Call::kRemove)) return error;
    return files.erase(name) != 0 ? 0 : ENOENT;
  }

 private:
  struct OpenFile {
    std::string name;
    bool write = false;
    std::size_t position = 0;
  };
  struct Failure {
    int nth = 0;
    int error = 0;
  };

  int Fails(Call call) {
    const int count = ++calls_[call];
    const auto failure = failures_.find(call);
    return failure != failures_.end() && failure->second.nth == count ? failure->second.error : 0;
  }
  int Logged(std::string entry, int error) {
    log.push_back(std::move(entry));
    return error;
  }
  int NewHandle(const std::string& name, bool write, platform::FileHandle& handle) {
    handle = nextHandle_++;
    handles_[handle] = OpenFile{name, write, 0};
    return 0;
  }

  std::map<Call, Failure> failures_;
  std::map<Call, int> calls_;
  std::map<platform::FileHandle, OpenFile> handles_;
  platform::FileHandle nextHandle_ = 3;
};

// Puts a host in the place of the POSIX one for the life of a test.
class ScopedHost {
 public:
  explicit ScopedHost(platform::HostFiles& host) : previous_(HostFilesInUse()) {
    UseHostFiles(host);
  }
  ~ScopedHost() { UseHostFiles(previous_); }
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

 private:
  platform::HostFiles& previous_;
};

}  // namespace ostrel::testing
