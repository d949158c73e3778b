// For the Linux-side tests of the Windows programs (label windows): where the Windows
// build is and how to start one of its programs under wine. Those tests skip when the
// Windows build or wine is missing (`make test-windows` builds it and runs them).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The Windows build folder: $BRIMVALE_WINDOWS_BUILD, else build-windows beside the sources.
inline std::filesystem::path WindowsBuild() {
  const char* set = std::getenv("BRIMVALE_WINDOWS_BUILD");
  if (set && *set) return set;
#ifdef BRIMVALE_SOURCE_DIR
  return std::filesystem::path(BRIMVALE_SOURCE_DIR) / "build-windows";
#else
  return "build-windows";
#endif
}

// wine's full path from PATH, or nothing.
inline std::optional<std::string> WinePath() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    std::size_t end = rest.find(':');
    std::filesystem::path candidate = std::filesystem::path(rest.substr(0, end)) / "wine";
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return std::nullopt;
}

// The command that runs `exe` (a path under the Windows build) under wine, with wine's
// prefix in the Windows build folder (never the user's home), or empty with `why` set when
// it cannot run here. Start `wineserver -p` for that prefix first, or each start is slow.
inline std::vector<std::string> WineCommand(const std::filesystem::path& exe, std::string& why) {
  std::optional<std::string> wine = WinePath();
  if (!wine) {
    why = "wine is not installed (make test-windows installs it)";
    return {};
  }
  if (!std::filesystem::exists(exe)) {
    why = exe.string() + " is not built (make test-windows builds it)";
    return {};
  }
  return {"/usr/bin/env", "WINEPREFIX=" + (WindowsBuild() / "wine-prefix").string(), "WINEDEBUG=-all",
          "WINEDLLOVERRIDES=mscoree,mshtml=", *wine, exe.string()};
}

}  // namespace test_support
