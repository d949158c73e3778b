// A private temporary folder that is the current folder of a fuzz target for the whole
// run, so that targets writing files never touch anything else. It goes when the run ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_support {

// In memory where the system has such a folder: the targets flush what they write. Give
// the fuzzer absolute corpus paths: the current folder changes with the first input.
inline void EnterPrivateFolder(const char* tag) {
  static const std::string* folder = nullptr;
  if (folder) return;
  std::error_code ec;
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / (std::string(tag) + ".XXXXXX")).string();
  if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) std::abort();
  folder = new std::string(pattern);  // never freed: the clean-up at exit still needs it
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
  });
}

// Every entry of the current folder goes (between inputs).
inline void EmptyFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace fuzz_support
