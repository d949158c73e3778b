// The frame of the POSIX file services tests (files_frame.h) and a child process for what
// must not touch the test process (limits, mounts, another user).
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files_frame.h"

namespace services::files_test {

namespace fs = std::filesystem;

inline mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Exit status of a child that could not set up what the test needs.
inline constexpr int kCannotSetUp = 77;

// Runs `body` in a child process and returns what it reports; `skipped` when the child
// could not set up (no mount namespace for this user). `private_mounts` gives the child
// its own mount namespace, so nothing it mounts is seen outside it; `as_nobody` drops root.
struct ChildResult {
  bool skipped = false;
  std::string report;
};

inline ChildResult InChild(const std::function<std::string()>& body, bool private_mounts, bool as_nobody) {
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
    ResetFileServices();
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

class FilesTest : public FileServicesFrame {};

}  // namespace services::files_test
