// A private temporary folder that is the current folder of a fuzz target for the whole
// run, so that targets writing files never touch anything else. It goes when the run ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_support {

// In memory where the system has such a folder: the targets flush what they write.
inline void EnterPrivateFolder(const char* tag) {
  static std::string folder = [tag] {
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / (std::string(tag) + ".XXXXXX")).string();
    if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    });
    return pattern;
  }();
}

// Every entry of the current folder goes (between inputs).
inline void EmptyFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace fuzz_support
