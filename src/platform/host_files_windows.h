// The Windows host's files, behind the same interface as the POSIX ones
// (host_files.h). Failures come back as the errno values the layers above
// sort into their classes; a refusal that has no such class comes back as
// kWindowsErrorBase plus the system's own code, and ErrorText gives the
// system's text for it.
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

  int Open(const std::string& name, Access access, FileHandle& handle) override;
  int Create(const std::string& name, FileHandle& handle) override;
  int Read(FileHandle handle, char* buffer, std::size_t size, std::size_t& got) override;
  int MapForReading(FileHandle handle, std::uint64_t size, MappedInput& mapped) override;
  int Write(FileHandle handle, const char* bytes, std::size_t size, std::size_t& put) override;
  int Size(FileHandle handle, std::uint64_t& size) override;
  int Truncate(FileHandle handle, std::uint64_t length) override;
  int Close(FileHandle handle) override;
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  int Identify(FileHandle handle, FileIdentity& identity) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& name) override;
  // The system matches names with case ignored itself.
  bool IgnoresCase() const override { return true; }

 private:
  // The program's handles are small numbers; each stands for a system
  // handle in this table.
  static constexpr std::size_t kSlots = 512;
  static constexpr FileHandle kFirstHandle = 3;
  int Keep(void* system, FileHandle& handle);
  void* SystemHandle(FileHandle handle);

  std::mutex mutex_;  // calls may come from more than one thread
  std::array<void*, kSlots> slots_{};
};

}  // namespace ostrel::platform
