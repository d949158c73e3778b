// A private temporary folder that is the current folder of a fuzz target for the whole
// run, so that targets writing files never touch anything else.
#pragma once

#ifdef _WIN32
#include <process.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_support {

// In memory where the system has such a folder: the targets flush what they write. Give
// the fuzzer absolute corpus paths: the current folder changes with the first input.
// The folder goes at a normal exit; libFuzzer ends without running exit handlers, so the
// folder is named after the process and the next run removes those of runs that are over.
inline void EnterPrivateFolder(const char* tag) {
  static bool entered = false;
  if (entered) return;
  entered = true;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  const std::string prefix = std::string(tag) + ".";
#ifdef _WIN32
  // Only the corpus replay runs on Windows, and it always ends through exit.
  const long pid = ::_getpid();
#else
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string pid = name.substr(prefix.size());
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
  }
  const long pid = ::getpid();
#endif
  static const fs::path* folder = new fs::path(base / (prefix + std::to_string(pid)));
  fs::create_directory(*folder, ec);
  if (ec) std::abort();
  fs::current_path(*folder, ec);
  if (ec) std::abort();
  std::atexit([] {  // the corpus replay ends this way
    std::error_code ignored;
    fs::remove_all(*folder, ignored);
  });
}

// Every entry of the current folder goes (between inputs).
inline void EmptyFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace fuzz_support
