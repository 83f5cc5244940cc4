#include "files/file_replacement.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "platform/host_rules.h"

namespace ostrel {
namespace {

// A few names are tried: one that is there already belongs to someone else.
constexpr int kNameAttempts = 16;

// What a folder says when it takes no new file, though the file in it may
// be written: the older file is then written in place, as it always was.
bool FolderRefusesNewFiles(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG;
}

// Where the file's own name starts in `target`: after its folder, which a
// backslash or a drive letter may end on Windows.
std::size_t LeafStart(const std::string& target) {
  const char* const separators = platform::kBackslashIsASeparator ? "/\\:" : "/";
  const std::size_t last = target.find_last_of(separators);
  return last == std::string::npos ? 0 : last + 1;
}

std::string HiddenNameBeside(const std::string& target, std::uint32_t random) {
  static const char* const kDigits = "0123456789abcdef";
  std::string part(8, '0');
  for (char& digit : part) {
    digit = kDigits[random & 15];
    random >>= 4;
  }
  const std::size_t leafAt = LeafStart(target);
  return target.substr(0, leafAt) + "." + target.substr(leafAt) + "-" + part;
}

}  // namespace

Result<bool> StartReplacement(FileRec& f) {
  if (!f.host->Identify(f.handle)) return false;
  Result<std::string> target = f.host->FollowLinks(f.hostName);
  if (!target) return target.error();
  std::random_device random;
  std::string name;
  Result<platform::FileHandle> created = platform::HostFailure(EEXIST);
  for (int attempt = 0; attempt < kNameAttempts && !created && created.error().code == EEXIST;
       ++attempt) {
    name = HiddenNameBeside(*target, static_cast<std::uint32_t>(random()));
    created = f.host->Create(name);
  }
  if (!created) {
    if (FolderRefusesNewFiles(created.error().code)) return false;
    return created.error();
  }
  // Best effort: a file system without permission bits (FAT) refuses.
  static_cast<void>(f.host->CopyPermissions(f.handle, *created));
  // Nothing was written through the older file's handle, so its close
  // loses nothing.
  static_cast<void>(f.host->Close(f.handle));
  f.handle = *created;
  f.newName = std::move(name);
  f.replacedName = std::move(*target);
  return true;
}

std::optional<Error> FinishReplacement(FileRec& f, bool keep) {
  if (f.newName.empty()) return std::nullopt;
  std::optional<Error> failure;
  if (keep) {
    // The empty file the lookup made goes first: a rename over a file
    // makes ext4 start writing the new one's blocks out (its auto_da_alloc
    // guard for replaced files), which costs more than the run of a small
    // input, and this file holds nothing to guard.
    if (f.newFlag) static_cast<void>(f.host->Remove(f.replacedName));
    failure = f.host->Rename(f.newName, f.replacedName);
  }
  if (!keep || failure) static_cast<void>(f.host->Remove(f.newName));
  f.newName.clear();
  f.replacedName.clear();
  return failure;
}

}  // namespace ostrel
