// The Windows host's files, behind the same interface as the POSIX ones
// (host_files.h). Failures come back as the errno values the layers above
// sort into their classes; a refusal that has no such class comes back as
// kWindowsErrorBase plus the system's own code, with the system's text for
// it (HostFailure).
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host_files.h"

namespace ostrel::platform {

inline constexpr int kWindowsErrorBase = 0x10000;

// The errno value for a system error code (GetLastError), or
// kWindowsErrorBase plus the code.
int ErrorFromSystem(unsigned long code);

// Whether the last part of `name` is one of the names that Windows keeps
// for its devices (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$,
// CONOUT$), with any extension: such a name opens the device, not a file.
bool IsDeviceName(const std::wstring& name);

// Names are UTF-8 inside the program, as the user gave them, whatever the
// console's code page; the system is given them in UTF-16 (the "W" calls),
// so no code page plays a part and no character becomes a look-alike.
std::wstring WideName(const std::string& name);
std::string NarrowName(const std::wstring& name);

class WindowsHostFiles final : public HostFiles {
 public:
  WindowsHostFiles();
  ~WindowsHostFiles() override;
  WindowsHostFiles(const WindowsHostFiles&) = delete;
  WindowsHostFiles& operator=(const WindowsHostFiles&) = delete;

  Result<FileHandle> Open(const std::string& name, Access access) override;
  Result<FileHandle> Create(const std::string& name) override;
  Result<std::size_t> Read(FileHandle handle, char* buffer, std::size_t size) override;
  std::optional<Error> MapForReading(FileHandle handle, std::uint64_t size,
                                     MappedInput& mapped) override;
  std::optional<Error> Write(FileHandle handle, const char* bytes, std::size_t size) override;
  Result<std::uint64_t> Size(FileHandle handle) override;
  std::optional<Error> Truncate(FileHandle handle, std::uint64_t length) override;
  std::optional<Error> Close(FileHandle handle) override;
  Result<std::vector<std::string>> ListDirectory(const std::string& path) override;
  Result<FileIdentity> Identify(FileHandle handle) override;
  std::optional<Error> Rename(const std::string& from, const std::string& to) override;
  std::optional<Error> Remove(const std::string& name) override;
  // The system matches names with case ignored itself.
  bool IgnoresCase() const override { return true; }

 private:
  // The program's handles are small numbers; each stands for a system
  // handle in this table.
  static constexpr std::size_t kSlots = 512;
  static constexpr FileHandle kFirstHandle = 3;
  Result<FileHandle> Keep(void* system);
  void* SystemHandle(FileHandle handle);

  std::mutex mutex_;  // calls may come from more than one thread
  std::array<void*, kSlots> slots_{};
};

}  // namespace ostrel::platform
