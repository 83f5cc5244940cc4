// Tests that change the process for good (its user, its limits) run in a
// child. Tests run as root on CI, and root ignores permission bits.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace ostrel::testing {

// Runs `body` in a forked child; its return value is the child's exit code.
// -1 when the child did not exit normally.
inline int RunInChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Root becomes nobody (65534), for whom permission bits count. Any other
// user has nothing to drop. False when dropping failed.
inline bool DropRoot() {
  if (::geteuid() != 0) return true;
  constexpr uid_t kNobody = 65534;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
         ::geteuid() == kNobody;
}

// A fresh directory that the user DropRoot leaves can enter, with `mode`.
// What that user runs or reads goes here: the tree may be unpacked where
// only root can go (under /root, mode 700), and TMPDIR may be private too,
// while /tmp is open to all.
class DirForAnyUser : public TempDir {
 public:
  explicit DirForAnyUser(mode_t mode = 0755) : TempDir("/tmp") {
    if (::chmod(path().c_str(), mode) != 0) throw std::runtime_error("chmod failed");
  }

  // Copies the file `from` in as `name` with `mode`; returns the copy's path.
  std::string CopyIn(const std::string& from, const std::string& name, mode_t mode) const {
    const std::string to = File(name);
    std::filesystem::copy_file(from, to);
    if (::chmod(to.c_str(), mode) != 0) throw std::runtime_error("chmod failed");
    return to;
  }
};

}  // namespace ostrel::testing
