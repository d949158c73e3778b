// A child process for what must not touch the test process: limits, mounts, another user.
// POSIX only.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace test_support {

// Exit status of a child that could not set up what the test needs; a body may end with it
// too (for example when a mount is refused).
inline constexpr int kCannotSetUp = 77;

struct ChildResult {
  bool skipped = false;
  std::string report;
};

// Runs `body` in a child process and returns what it reports; `skipped` when the child
// could not set up (no mount namespace for this user). `private_mounts` gives the child
// its own mount namespace, so nothing it mounts is seen outside it; `as_nobody` drops root.
inline ChildResult RunInChild(const std::function<std::string()>& body, bool private_mounts, bool as_nobody) {
  int fds[2];
  if (::pipe(fds) != 0) return {true, "pipe"};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (private_mounts &&
        (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0))
      ::_exit(kCannotSetUp);
    if (as_nobody && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(kCannotSetUp);
    std::string report;
    try {
      report = body();
    } catch (...) {
      report = "exception";
    }
    if (::write(fds[1], report.data(), report.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildResult result;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) result.report.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.skipped = WIFEXITED(status) && WEXITSTATUS(status) == kCannotSetUp;
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !result.skipped)) result.report += " [child failed]";
  return result;
}

}  // namespace test_support
