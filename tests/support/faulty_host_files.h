// A host that passes every call to another one, except that the nth call of
// one kind fails: that call alone, or that one and every later one. A
// failing close still releases the handle underneath, as a host's would.
#pragma once

#include <array>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_files.h"

namespace ostrel::testing {

class FaultyHostFiles final : public platform::HostFiles {
 public:
  enum Call {
    kOpen, kCreate, kRead, kWrite, kSize, kTruncate, kClose, kList, kRename, kRemove,
    kCalls
  };

  FaultyHostFiles(platform::HostFiles& inner, Call call, int nth, bool fromThenOn, int error = EIO)
      : inner_(inner), call_(call), nth_(nth), fromThenOn_(fromThenOn), error_(error) {}

  // How often `call` was made, and how many of those calls failed.
  int Calls(Call call) const { return calls_[call]; }
  int Injected() const { return injected_; }

  Result<platform::FileHandle> Open(const std::string& name, platform::Access access) override {
    if (const int error = Fails(kOpen)) return platform::HostFailure(error);
    return inner_.Open(name, access);
  }
  Result<platform::FileHandle> Create(const std::string& name) override {
    if (const int error = Fails(kCreate)) return platform::HostFailure(error);
    return inner_.Create(name);
  }
  Result<std::size_t> Read(platform::FileHandle handle, char* buffer, std::size_t size) override {
    if (const int error = Fails(kRead)) return platform::HostFailure(error);
    return inner_.Read(handle, buffer, size);
  }
  std::optional<Error> Write(platform::FileHandle handle, const char* bytes,
                             std::size_t size) override {
    if (const int error = Fails(kWrite)) return platform::HostFailure(error);
    return inner_.Write(handle, bytes, size);
  }
  Result<std::uint64_t> Size(platform::FileHandle handle) override {
    if (const int error = Fails(kSize)) return platform::HostFailure(error);
    return inner_.Size(handle);
  }
  std::optional<Error> Truncate(platform::FileHandle handle, std::uint64_t length) override {
    if (const int error = Fails(kTruncate)) return platform::HostFailure(error);
    return inner_.Truncate(handle, length);
  }
  std::optional<Error> Close(platform::FileHandle handle) override {
    const int error = Fails(kClose);
    std::optional<Error> closed = inner_.Close(handle);
    if (error != 0) return platform::HostFailure(error);
    return closed;
  }
  Result<std::vector<std::string>> ListDirectory(const std::string& path) override {
    if (const int error = Fails(kList)) return platform::HostFailure(error);
    return inner_.ListDirectory(path);
  }
  // Not failed: what it says decides how the output is written, which the
  // other calls' failures test.
  Result<platform::FileIdentity> Identify(platform::FileHandle handle) override {
    return inner_.Identify(handle);
  }
  std::optional<Error> Rename(const std::string& from, const std::string& to) override {
    if (const int error = Fails(kRename)) return platform::HostFailure(error);
    return inner_.Rename(from, to);
  }
  std::optional<Error> Remove(const std::string& name) override {
    if (const int error = Fails(kRemove)) return platform::HostFailure(error);
    return inner_.Remove(name);
  }
  Result<std::string> FollowLinks(const std::string& name) override {
    return inner_.FollowLinks(name);
  }
  std::optional<Error> CopyPermissions(platform::FileHandle from, platform::FileHandle to) override {
    return inner_.CopyPermissions(from, to);
  }

 private:
  int Fails(Call call) {
    std::lock_guard lock(mutex_);
    const int count = ++calls_[call];
    if (call != call_ || count < nth_ || (count > nth_ && !fromThenOn_)) return 0;
    ++injected_;
    return error_;
  }

  platform::HostFiles& inner_;
  std::mutex mutex_;  // over the counts
  Call call_;
  int nth_;
  bool fromThenOn_;
  int error_;
  std::array<int, kCalls> calls_{};
  int injected_ = 0;
};

}  // namespace ostrel::testing
