// The frame of the POSIX file services tests (files_frame.h) and a child process for what
// must not touch the test process (limits, mounts, another user).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files_frame.h"
#include "testing/child_process.h"

namespace services::files_test {

namespace fs = std::filesystem;

inline mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

using test_support::ChildResult;
using test_support::kCannotSetUp;

// A tmpfs at `folder` with the mount options `options`, seen only by this process (a child):
// root's in a mount namespace of its own, an ordinary user's in a user namespace of his own
// as well, where he keeps his user and group numbers. False when the system refuses.
inline bool MountSmallDisk(const char* folder, const char* options) {
  if (::geteuid() != 0) {
    const std::string uid = std::to_string(::geteuid()), gid = std::to_string(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    auto put = [](const char* file, const std::string& text) {
      const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
      const bool done = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) ::close(fd);
      return done;
    };
    if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", uid + " " + uid + " 1") ||
        !put("/proc/self/gid_map", gid + " " + gid + " 1"))
      return false;
  } else if (::unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", folder, "tmpfs", 0, options) == 0;
}

// RunInChild with file services of the child's own.
inline ChildResult InChild(const std::function<std::string(FileServices&)>& body, bool private_mounts,
                           bool as_nobody) {
  return test_support::RunInChild(
      [&] {
        FileServices files;
        return body(files);
      },
      private_mounts, as_nobody);
}

class FilesTest : public FileServicesFrame {};

}  // namespace services::files_test
