#include "files/host_failures.h"

#include <cerrno>

#include "files/file_names.h"
#include "platform/host_files.h"

namespace ostrel {

std::string RefusalReason(const FileRec& f, bool output) {
  if (f.nameTooLong) {
    return "name longer than " + std::to_string(kMaxHostNameLength) + " characters";
  }
  const int error = f.failure ? f.failure->code : 0;
  if (error == 0 || (!output && error == ENOENT)) return {};
  if (output && f.foundRefused && (error == EACCES || error == EPERM || error == EROFS)) {
    return "read-only file";
  }
  // A create finds no file of that name: it is the folder that is missing.
  if (output && error == ENOENT) return "no such folder";
  return platform::RefusalText(*f.failure);
}

}  // namespace ostrel
