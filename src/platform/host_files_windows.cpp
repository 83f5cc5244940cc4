#include "platform/host_files.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>

namespace ostrel::platform {
namespace {

// What one ReadFile or WriteFile is asked for at most (a DWORD's worth).
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

HANDLE SystemHandle(FileHandle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

// A device (NUL, CON, COM1...) is no file to read or write. Its name is
// refused before the open, which could wait or change a port's state.
constexpr unsigned long kDeviceRefused = ERROR_BAD_DEVICE;

// A colon but after a drive letter names a data stream that Explorer does
// not show (OUT:S1 is the stream S1 of OUT): a code of the program's own.
constexpr int kColonRefused = 2 * kWindowsErrorBase;

bool HasStrayColon(const std::wstring& name) {
  const bool drive = name.size() >= 2 && name[1] == L':' &&
                     ((name[0] >= L'A' && name[0] <= L'Z') || (name[0] >= L'a' && name[0] <= L'z'));
  return name.find(L':', drive ? 2 : 0) != std::wstring::npos;
}

Result<FileHandle> OpenSystem(const std::string& name, unsigned long access,
                              unsigned long disposition) {
  const std::wstring wide = WideName(name);
  if (HasStrayColon(wide)) return HostFailure(kColonRefused);
  if (IsDeviceName(wide)) return HostFailure(ErrorFromSystem(kDeviceRefused));
  const unsigned long attributes = ::GetFileAttributesW(wide.c_str());
  const bool found = attributes != INVALID_FILE_ATTRIBUTES;
  const bool directory = found && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Wine leaves the read-only attribute to permission bits, which root
  // ignores: it is looked at here, so that the refusal is Windows' own.
  if ((access & GENERIC_WRITE) != 0 && disposition == OPEN_EXISTING && found && !directory &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return HostFailure(EACCES);
  }
  // Others may read and write the file meanwhile, as on POSIX.
  HANDLE opened = ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    const unsigned long code = ::GetLastError();
    // A directory is refused as access denied; it is told apart as on POSIX.
    if (code == ERROR_ACCESS_DENIED && directory) return HostFailure(EISDIR);
    return HostFailure(ErrorFromSystem(code));
  }
  const unsigned long type = ::GetFileType(opened);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
    ::CloseHandle(opened);
    return HostFailure(ErrorFromSystem(kDeviceRefused));
  }
  return static_cast<FileHandle>(reinterpret_cast<std::intptr_t>(opened));
}

// All `size` bytes, or for a read those up to the end: a pipe hands over
// what its writer wrote so far, and only 0 bytes, or a writer gone, ends it.
Result<std::size_t> Transfer(HANDLE system, char* bytes, std::size_t size, bool reading) {
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min(size - done, kLargestCall));
    if (!(reading ? ::ReadFile(system, bytes + done, ask, &n, nullptr)
                  : ::WriteFile(system, bytes + done, ask, &n, nullptr))) {
      const unsigned long code = ::GetLastError();
      if (reading && (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF)) break;
      return HostFailure(ErrorFromSystem(code));
    }
    if (n == 0 && !reading) return HostFailure(ENOSPC);
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace

int ErrorFromSystem(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_IO_DEVICE:
      return EIO;
    default:
      return kWindowsErrorBase + static_cast<int>(code & 0xFFFF);
  }
}

bool IsDeviceName(const std::wstring& name) {
  // The last part of the name (npos + 1 is 0), up to its first dot.
  std::wstring_view stem = std::wstring_view(name).substr(name.find_last_of(L"\\/:") + 1);
  stem = stem.substr(0, stem.find(L'.'));
  // The system ignores blanks at the end of the stem: "NUL .MOT" is NUL too.
  while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
  std::wstring upper(stem);
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (upper == device) return true;
  }
  // COM and LPT with a digit 0 to 9, or a superscript one, two or three.
  const std::wstring_view port = std::wstring_view(upper).substr(0, 3);
  if (upper.size() != 4 || (port != L"COM" && port != L"LPT")) return false;
  const wchar_t digit = upper[3];
  return (digit >= L'0' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3;
}

std::wstring WideName(const std::string& name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  const int wide =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
  // Bytes that are no UTF-8 (a name from a pipe in a code page of its own)
  // stand for the characters of the same codes: never for a look-alike.
  if (wide <= 0) {
    std::wstring bytes;
    for (const char c : name) bytes += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return bytes;
  }
  std::wstring result(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, result.data(), wide);
  return result;
}

std::string NarrowName(const std::wstring& name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  const int narrow =
      ::WideCharToMultiByte(CP_UTF8, 0, name.data(), size, nullptr, 0, nullptr, nullptr);
  if (narrow <= 0) return {};
  std::string result(static_cast<std::size_t>(narrow), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, name.data(), size, result.data(), narrow, nullptr, nullptr);
  return result;
}

Result<FileHandle> SystemHostFiles::Open(const std::string& name, Access access) {
  const unsigned long rights = access == Access::kReadWrite  ? GENERIC_READ | GENERIC_WRITE
                               : access == Access::kReadOnly ? GENERIC_READ
                                                             : GENERIC_WRITE;
  return OpenSystem(name, rights, OPEN_EXISTING);
}

Result<FileHandle> SystemHostFiles::Create(const std::string& name) {
  // CREATE_NEW, so that a file that appeared meanwhile is not emptied.
  return OpenSystem(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
}

Result<std::size_t> SystemHostFiles::Read(FileHandle handle, char* buffer, std::size_t size) {
  return Transfer(SystemHandle(handle), buffer, size, true);
}

std::optional<Error> SystemHostFiles::Write(FileHandle handle, const char* bytes,
                                             std::size_t size) {
  Result<std::size_t> put = Transfer(SystemHandle(handle), const_cast<char*>(bytes), size, false);
  if (!put) return put.error();
  return std::nullopt;
}

Result<std::uint64_t> SystemHostFiles::Size(FileHandle handle) {
  HANDLE system = SystemHandle(handle);
  if (::GetFileType(system) != FILE_TYPE_DISK) return std::uint64_t{0};  // a pipe has no size
  LARGE_INTEGER found;
  if (!::GetFileSizeEx(system, &found)) return HostFailure(ErrorFromSystem(::GetLastError()));
  return found.QuadPart > 0 ? static_cast<std::uint64_t>(found.QuadPart) : std::uint64_t{0};
}

std::optional<Error> SystemHostFiles::Truncate(FileHandle handle, std::uint64_t length) {
  HANDLE system = SystemHandle(handle);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(length);
  if (::SetFilePointerEx(system, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(system)) {
    return std::nullopt;
  }
  return HostFailure(ErrorFromSystem(::GetLastError()));
}

std::optional<Error> SystemHostFiles::Close(FileHandle handle) {
  return HostOutcome(::CloseHandle(SystemHandle(handle)) ? 0 : ErrorFromSystem(::GetLastError()));
}

std::optional<Error> SystemHostFiles::MapForReading(FileHandle handle, std::uint64_t size,
                                                     MappedInput& mapped) {
  HANDLE system = SystemHandle(handle);
  if (size == 0 || GetFileType(system) != FILE_TYPE_DISK) return HostFailure(ENODEV);
  return mapped.Map(reinterpret_cast<std::intptr_t>(system), size);
}

Result<FileIdentity> SystemHostFiles::Identify(FileHandle handle) {
  HANDLE system = SystemHandle(handle);
  if (::GetFileType(system) != FILE_TYPE_DISK) return HostFailure(EINVAL);
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(system, &info)) {
    return HostFailure(ErrorFromSystem(::GetLastError()));
  }
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::optional<Error> SystemHostFiles::Rename(const std::string& from, const std::string& to) {
  return HostOutcome(
      ::MoveFileExW(WideName(from).c_str(), WideName(to).c_str(), MOVEFILE_REPLACE_EXISTING)
          ? 0
          : ErrorFromSystem(::GetLastError()));
}

std::optional<Error> SystemHostFiles::Remove(const std::string& name) {
  return HostOutcome(::DeleteFileW(WideName(name).c_str()) ? 0 : ErrorFromSystem(::GetLastError()));
}

// The system's text in UTF-8, as every text of the program's.
Error HostFailure(int error) {
  if (error < kWindowsErrorBase) return {ErrorKind::kFailed, {}, 0, std::strerror(error), error};
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error - kWindowsErrorBase), 0, reinterpret_cast<wchar_t*>(&text),
      0, nullptr);
  std::string result =
      length > 0 && text != nullptr ? NarrowName(std::wstring(text, length)) : std::string();
  if (text != nullptr) ::LocalFree(text);
  // The system's text ends with a full stop and a line end; a message here has neither.
  result.erase(result.find_last_not_of("\r\n. ") + 1);
  if (result.empty()) result = "system error " + std::to_string(error - kWindowsErrorBase);
  return {ErrorKind::kFailed, {}, 0, result, error};
}

std::string RefusalText(const Error& refusal) {
  const int error = refusal.code;
  if (error == kColonRefused) return "a colon is allowed only after a drive letter";
  if (error == ErrorFromSystem(kDeviceRefused)) return "a device name on Windows";
  if (error == ErrorFromSystem(ERROR_SHARING_VIOLATION) ||
      error == ErrorFromSystem(ERROR_LOCK_VIOLATION)) {
    return "in use by another program";
  }
  return refusal.message;
}

}  // namespace ostrel::platform
