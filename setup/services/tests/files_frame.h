// The frame every file services test program shares, on every system: a fresh temporary
// folder as the current folder of each test and fresh file services.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "services/files.h"
#include "testing/support.h"

namespace services::files_test {

namespace fs = std::filesystem;

// Names in the folder, sorted, joined with ",".
inline std::string Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
  return out;
}

#ifndef _WIN32
// The file position of the open descriptor of `path` in this process, or -1.
inline long PositionOf(const fs::path& path) {
  const fs::path wanted = fs::absolute(path);
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) == wanted)
      return ::lseek(std::stoi(entry.path().filename()), 0, SEEK_CUR);
  }
  return -1;
}
#endif

class FileServicesFrame : public ::testing::Test {
 protected:
  FileHandle Open(std::string_view name) {
    FileHandle h = -1;
    OpenFile(files, name, h);
    return h;
  }

  test_support::CurrentTempFolder folder_{"files_test"};
  const fs::path dir_ = folder_.path();
  FileServices files;  // fresh for every test; closes what a test left open
};

}  // namespace services::files_test
