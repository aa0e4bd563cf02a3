// Permission failures as an ordinary user meets them, even when the tests
// run as root (as CI does), for whom a file without permissions is open.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/backend/temp_dir.h"

namespace parvonel::testing {

// Runs `check` as a user to whom the permission bits apply and returns what
// it returned ("" for success, else what went wrong). An ordinary user runs
// it in this process. Root runs it in a child that has dropped to nobody
// (uid and gid 65534), with `dir` opened to others for passing through;
// then a failure to drop, or a child that dies, is returned as a text.
inline std::string RunUnprivileged(const TempDir& dir, const std::function<std::string()>& check) {
  if (::geteuid() != 0) return check();
  ::chmod(dir.path().c_str(), 0711);
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    ::close(fds[0]);
    std::string result;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0) {
      result = "could not drop to nobody";
    } else {
      result = check();
    }
    const ssize_t written = ::write(fds[1], result.data(), result.size());
    ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string result;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) result.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the unprivileged check died";
  return result;
}

}  // namespace parvonel::testing
