// The frame of the POSIX file services tests (files_frame.h) and a child process for what
// must not touch the test process (limits, mounts, another user).
#pragma once

#include <gtest/gtest.h>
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
