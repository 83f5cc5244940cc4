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
#include <optional>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "platform/host_files.h"

namespace ostrel::testing {

// Serves the host file calls from one flat map of names to contents, so a directory is either an
// entry flagged as one or just the leading part of other names. Open and Create hand out a handle
// tied to a name, a position and a write flag, and the calls on a handle look the file up by that
// name each time. Apart from Identify, each call first asks Fails, which counts calls by kind and
// says whether this one is to fail. Tests fill and inspect the public members directly.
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

  // Keyed by the whole name, path included. A file whose handle is still in use must keep its
  // entry, since the lookups by name throw when it is gone.
  std::map<std::string, File> files;
  // Bytes all files may hold together; a write beyond is short, with ENOSPC.
  std::size_t diskSpace = std::numeric_limits<std::size_t>::max();
  // "open NAME", "create NAME", "read 512", "write 488", ...
  std::vector<std::string> log;

  // The `nth` call (from 1) of `call` fails with `error` and does nothing.
  void FailAt(Call call, int nth, int error) { failures_[call] = {nth, error}; }
  // Close drops the handle even when it is made to fail, so a count above zero means a handle that
  // was never closed.
  std::size_t OpenHandles() const { return handles_.size(); }

  Result<platform::FileHandle> Open(const std::string& name, platform::Access access) override {
    log.push_back("open " + name);
    // Counted before the name is looked up, so opening a missing file also uses up one of the
    // calls that FailAt counts.
    if (const int error = Fails(Call::kOpen)) return platform::HostFailure(error);
    const auto file = files.find(name);
    if (file == files.end()) return platform::HostFailure(ENOENT);
    if (file->second.directory) return platform::HostFailure(EISDIR);
    const bool write = access != platform::Access::kReadOnly;
    if (write && !file->second.writable) return platform::HostFailure(EACCES);
    return NewHandle(name, write);
  }
  Result<platform::FileHandle> Create(const std::string& name) override {
    log.push_back("create " + name);
    if (const int error = Fails(Call::kCreate)) return platform::HostFailure(error);
    if (files.count(name) != 0) return platform::HostFailure(EEXIST);
    files[name] = File{};
    return NewHandle(name, true);
  }
  // Short at the end of the file and 0 from there on: 700 bytes read 512 at a time give 512, 188,
  // 0.
  Result<std::size_t> Read(platform::FileHandle handle, char* buffer, std::size_t size) override {
    if (const int error = Fails(Call::kRead)) return Failed("read failed", error);
    OpenFile& open = handles_.at(handle);
    const std::string& bytes = files.at(open.name).bytes;
    const std::size_t got =
        open.position < bytes.size() ? std::min(size, bytes.size() - open.position) : 0;
    std::copy_n(bytes.begin() + static_cast<long>(open.position), got, buffer);
    open.position += got;
    log.push_back("read " + std::to_string(got));
    return got;
  }
  std::optional<Error> Write(platform::FileHandle handle, const char* bytes,
                             std::size_t size) override {
    if (const int error = Fails(Call::kWrite)) return Failed("write failed", error);
    OpenFile& open = handles_.at(handle);
    if (!open.write) return Failed("write refused", EBADF);
    std::string& file = files.at(open.name).bytes;
    std::size_t used = 0;
    // The limit is on all files together, not only the one being written.
    for (const auto& [name, other] : files) used += other.bytes.size();
    const std::size_t room = diskSpace > used ? diskSpace - used : 0;
    const std::size_t end = open.position + size;
    const std::size_t growth = end > file.size() ? end - file.size() : 0;
    // Only growth takes room; overwriting is free. With 100 bytes of room, 200 bytes written at
    // position 250 of a 300-byte file end at 450, a growth of 150, so 200 - (150 - 100) = 150 are
    // put and the file ends at 400.
    const std::size_t put = growth <= room ? size : size - (growth - room);
    // Grows only, so that a write in the middle keeps the bytes after it.
    if (file.size() < open.position + put) file.resize(open.position + put);
    std::copy_n(bytes, put, file.begin() + static_cast<long>(open.position));
    open.position += put;
    return Logged("write " + std::to_string(put), put < size ? ENOSPC : 0);
  }
  Result<std::uint64_t> Size(platform::FileHandle handle) override {
    if (const int error = Fails(Call::kSize)) return platform::HostFailure(error);
    return std::uint64_t{files.at(handles_.at(handle).name).bytes.size()};
  }
  // Handle positions stay where they were, and a length beyond the end adds zero bytes.
  std::optional<Error> Truncate(platform::FileHandle handle, std::uint64_t length) override {
    if (const int error = Fails(Call::kTruncate)) return platform::HostFailure(error);
    files.at(handles_.at(handle).name).bytes.resize(length);
    return Logged("truncate " + std::to_string(length), 0);
  }
  std::optional<Error> Close(platform::FileHandle handle) override {
    handles_.erase(handle);  // released whatever the outcome
    if (const int error = Fails(Call::kClose)) return Failed("close failed", error);
    return Logged("close", 0);
  }
  Result<std::vector<std::string>> ListDirectory(const std::string& path) override {
    if (const int error = Fails(Call::kList)) return platform::HostFailure(error);
    std::vector<std::string> names;
    for (const auto& [name, file] : files) {
      const std::size_t slash = name.rfind('/');
      const std::string dir = slash == std::string::npos ? "." : name.substr(0, slash);
      // Only direct entries match: "a/b/c" is listed under "a/b", not under "a". Without a slash,
      // npos + 1 wraps to 0 and the whole name is taken.
      if (dir == path) names.push_back(name.substr(slash + 1));
    }
    return names;
  }
  // Each name is a file of its own: the fake has no links.
  Result<platform::FileIdentity> Identify(platform::FileHandle handle) override {
    // Two handles on one name get the same identity, and a rename changes it with the name.
    return platform::FileIdentity{0, std::hash<std::string>{}(handles_.at(handle).name)};
  }
  std::optional<Error> Rename(const std::string& from, const std::string& to) override {
    log.push_back("rename " + from + " " + to);
    if (const int error = Fails(Call::kRename)) return platform::HostFailure(error);
    const auto file = files.find(from);
    if (file == files.end()) return platform::HostFailure(ENOENT);
    // Taken out before the erase, which invalidates the iterator; the contents then replace
    // whatever stood under the new name.
    File moved = std::move(file->second);
    files.erase(file);
    files[to] = std::move(moved);
    // Handles find their file by name, so open ones have to follow it or their next call would
    // throw.
    for (auto& [handle, open] : handles_) {
      if (open.name == from) open.name = to;
    }
    return std::nullopt;
  }
  std::optional<Error> Remove(const std::string& name) override {
    log.push_back("remove " + name);
    if (const int error = Fails(Call::kRemove)) return platform::HostFailure(error);
    if (files.erase(name) == 0) return platform::HostFailure(ENOENT);
    return std::nullopt;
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

  // Counts from the fake's first call of this kind, not from when FailAt was called; 0 means go
  // ahead. A failure set for the 2nd write lets the 1st and 3rd through.
  int Fails(Call call) {
    const int count = ++calls_[call];
    const auto failure = failures_.find(call);
    return failure != failures_.end() && failure->second.nth == count ? failure->second.error : 0;
  }
  std::optional<Error> Logged(std::string entry, int error) {
    log.push_back(std::move(entry));
    return platform::HostOutcome(error);
  }
  Error Failed(std::string entry, int error) {
    log.push_back(std::move(entry));
    return platform::HostFailure(error);
  }
  platform::FileHandle NewHandle(const std::string& name, bool write) {
    const platform::FileHandle handle = nextHandle_++;
    handles_[handle] = OpenFile{name, write, 0};
    return handle;
  }

  std::map<Call, Failure> failures_;
  std::map<Call, int> calls_;
  std::map<platform::FileHandle, OpenFile> handles_;
  // Only ever counts up, so a closed handle's number is not given to a later file.
  platform::FileHandle nextHandle_ = 3;
};

// Puts a host in the place of the POSIX one for the life of a test.
class ScopedHost {
 public:
  // The host in use is noted before it is replaced; both hosts must outlive this object.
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
