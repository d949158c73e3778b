// For the Linux-side tests of the Windows programs (label windows): where the Windows
// build is and how to start one of its programs under wine. Those tests skip when the
// Windows build or wine is missing (`make test-windows` builds it and runs them).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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

// What a program wrote and how it ended.
struct CapturedRun {
  int status = -1;  // the exit status, or 128 + the signal
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
};

// Runs `argv` (argv[0] a full path) in `folder` with standard input empty (/dev/null: no
// console under wine) and standard output and error captured apart.
inline CapturedRun RunCaptured(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
  int out[2], err[2];
  CapturedRun run;
  if (::pipe(out) != 0 || ::pipe(err) != 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // Both pipes at once: a program that fills one while the other is read never stalls.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  int open_pipes = 2;
  while (open_pipes > 0 && ::poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Runs a program of the Windows build under wine (a WineCommand), as RunCaptured does. Now
// and then wine ends a program before it has started (status 1, not a byte written, about
// one start in some hundreds on a loaded machine); our programs always write something when
// they fail, so such a run never came to run and is tried again, twice at most.
inline CapturedRun RunUnderWine(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
  CapturedRun run = RunCaptured(argv, folder);
  for (int again = 0; again < 2 && run.status != 0 && run.out.empty() && run.err.empty(); ++again)
    run = RunCaptured(argv, folder);
  return run;
}

// The Windows name wine gives a Linux path: drive Z: is the root.
inline std::string WineName(const std::filesystem::path& path) {
  std::string name = "Z:" + std::filesystem::absolute(path).lexically_normal().string();
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

}  // namespace test_support
