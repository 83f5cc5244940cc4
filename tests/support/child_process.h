// Tests that change the process for good (its user, its limits) run in a
// child. Tests run as root on CI, and root ignores permission bits.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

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

}  // namespace ostrel::testing
