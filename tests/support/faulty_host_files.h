// A host that passes every call to another one, except that the nth call of
// one kind fails: that call alone, or that one and every later one. A
// failing close still releases the handle underneath, as a host's would.
#pragma once

#include <array>
#include <cerrno>
#include <cstdint>
#include <mutex>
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

  int Open(const std::string& name, platform::Access access,
           platform::FileHandle& handle) override {
    if (const int error = Fails(kOpen)) return error;
    return inner_.Open(name, access, handle);
  }
  int Create(const std::string& name, platform::FileHandle& handle) override {
    if (const int error = Fails(kCreate)) return error;
    return inner_.Create(name, handle);
  }
  int Read(platform::FileHandle handle, char* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    if (const int error = Fails(kRead)) return error;
    return inner_.Read(handle, buffer, size, got);
  }
  int Write(platform::FileHandle handle, const char* bytes, std::size_t size,
            std::size_t& put) override {
    put = 0;
    if (const int error = Fails(kWrite)) return error;
    return inner_.Write(handle, bytes, size, put);
  }
  int Size(platform::FileHandle handle, std::uint64_t& size) override {
    if (const int error = Fails(kSize)) return error;
    return inner_.Size(handle, size);
  }
  int Truncate(platform::FileHandle handle, std::uint64_t length) override {
    if (const int error = Fails(kTruncate)) return error;
    return inner_.Truncate(handle, length);
  }
  int Close(platform::FileHandle handle) override {
    const int error = Fails(kClose);
    const int closed = inner_.Close(handle);
    return error != 0 ? error : closed;
  }
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override {
    if (const int error = Fails(kList)) return error;
    return inner_.ListDirectory(path, names);
  }
  // Not failed: what it says decides how the output is written, which the
  // other calls' failures test.
  int Identify(platform::FileHandle handle, platform::FileIdentity& identity) override {
    return inner_.Identify(handle, identity);
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (const int error = Fails(kRename)) return error;
    return inner_.Rename(from, to);
  }
  int Remove(const std::string& name) override {
    if (const int error = Fails(kRemove)) return error;
    return inner_.Remove(name);
  }
  int FollowLinks(const std::string& name, std::string& target) override {
    return inner_.FollowLinks(name, target);
  }
  int CopyPermissions(platform::FileHandle from, platform::FileHandle to) override {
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
