// slbtool: compiles screen source files into the screen library BRIMVALE.SLB, lists a
// library's screens and shows one in the terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/visible_text.h"
#include "platform/cp437.h"
#include "slbtool/slb_library.h"

namespace {

constexpr const char* kUsage =
    "usage: slbtool build OUT.SLB SOURCE...    compile screen sources into a library\n"
    "       slbtool list FILE.SLB              list the library's screens\n"
    "       slbtool show FILE.SLB N [N...] [--plain]\n"
    "                                          draw screens N... in turn, as the\n"
    "                                          setup program would, and print them\n"
    "       slbtool --help | --version\n";

constexpr const char* kHelp =
    "Compiles the screen sources of bh_setup (*.scr, UTF-8 text) into the screen\n"
    "library BRIMVALE.SLB, lists the screens of a library and draws them as bh_setup\n"
    "would.\n"
    "\n"
    "  slbtool build BRIMVALE.SLB *.scr      rebuild the library from its sources\n"
    "  slbtool list BRIMVALE.SLB             number, name and size of each screen\n"
    "  slbtool show BRIMVALE.SLB 51 52       the setup screen with setting 1's help\n"
    "\n"
    "build writes nothing when a source has a fault (it names the file and line), and\n"
    "replaces OUT.SLB only once the new library is complete on disk.\n"
    "Exit status: 0 done; 1 a file could not be read or written, a source has a\n"
    "fault or a screen is not in the library; 2 wrong usage. See slbtool(1).\n";

// One line on standard error. It carries file names and source text: control bytes in them
// are shown as \xHH, never sent to the terminal.
void Complain(const std::string& message) {
  const std::string line = common::VisibleText(message) + "\n";
  std::fputs(line.c_str(), stderr);
}

// Errors name the file and the system's reason.
int Fail(const std::string& what, int error) {
  Complain("slbtool: " + what + ": " + std::strerror(error));
  return 1;
}

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// The whole file, or false with errno set.
bool ReadWholeFile(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A new file of its own in the output's folder: created exclusively under a name nobody
// could have planted a link at (O_EXCL, O_NOFOLLOW), mode 0666 less the umask.
int CreateTempBeside(const std::string& path, std::string& temp) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    temp = folder + "." + leaf + suffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes through a temporary file, flushed to disk and renamed into place, so that a failed
// build never leaves a half library and an old one stays until the new one is whole.
bool WriteWholeFile(const std::string& path, const std::string& content) {
  std::string temp;
  const int fd = CreateTempBeside(path, temp);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    errno = error;
  }
  return ok;
}

// Standard output, checked at the end: a listing that did not arrive is a failure.
int FinishOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno != 0 ? errno : EIO;
    Complain(std::string("slbtool: cannot write standard output: ") + std::strerror(error));
    return 1;
  }
  return 0;
}

std::string Utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) platform::AppendUtf8(out, platform::Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

int Build(const std::vector<std::string>& args) {
  if (args.size() < 2) return Usage();
  std::vector<slb::Screen> screens;
  for (std::size_t k = 1; k < args.size(); ++k) {
    std::string source;
    if (!ReadWholeFile(args[k], source)) return Fail("cannot read " + args[k], errno);
    std::string error;
    if (!slb::CompileSource(source, args[k], screens, error)) {
      Complain(error);
      return 1;
    }
  }
  std::string library, error;
  if (!slb::BuildLibrary(screens, library, error)) {
    Complain(error);
    return 1;
  }
  if (!WriteWholeFile(args[0], library)) return Fail("cannot write " + args[0], errno);
  return 0;
}

int List(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  std::string library;
  if (!ReadWholeFile(args[0], library)) return Fail("cannot read " + args[0], errno);
  std::printf("Screen  Name                  Bytes\n");
  for (const slb::IndexEntry& e : slb::ReadIndex(library)) {
    if (e.length == 0) continue;
    const bool outside = e.start == 0 || e.start - 1 + static_cast<std::uint64_t>(e.length) > library.size();
    std::string name = Utf8(e.name);
    std::printf("%6d  %s%*s  %5u%s\n", e.number, name.c_str(), static_cast<int>(20 - e.name.size()), "",
                static_cast<unsigned>(e.length), outside ? "  (data beyond the end of the file)" : "");
  }
  return FinishOutput();
}

bool InLibrary(const std::vector<slb::IndexEntry>& index, long number) {
  for (const slb::IndexEntry& e : index)
    if (e.number == number) return e.length > 0;
  return false;
}

int Show(const std::vector<std::string>& args) {
  bool plain = false;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (a == "--plain") plain = true;
    else rest.push_back(a);
  }
  if (rest.size() < 2) return Usage();
  std::vector<long> numbers;
  for (std::size_t k = 1; k < rest.size(); ++k) {
    char* end = nullptr;
    const long n = std::strtol(rest[k].c_str(), &end, 10);
    if (end == rest[k].c_str() || *end != '\0' || n < 1 || n > 32767) {
      Complain("slbtool: \"" + rest[k] + "\" is not a screen number");
      return 2;
    }
    numbers.push_back(n);
  }
  std::string library;
  if (!ReadWholeFile(rest[0], library)) return Fail("cannot read " + rest[0], errno);
  const std::vector<slb::IndexEntry> index = slb::ReadIndex(library);
  std::vector<std::string> datas;
  for (long n : numbers) {
    if (!InLibrary(index, n)) {
      Complain("slbtool: screen " + std::to_string(n) + " is not in " + rest[0]);
      return 1;
    }
    datas.push_back(slb::ScreenData(library, static_cast<int>(n)));
  }
  std::fputs(slb::PictureText(slb::RenderScreens(datas), !plain).c_str(), stdout);
  return FinishOutput();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(kUsage, stdout);
    std::fputs("\n", stdout);
    std::fputs(kHelp, stdout);
    return FinishOutput();
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::fputs("slbtool (brimvale-tools) " BRIMVALE_VERSION "\n", stdout);
    return FinishOutput();
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "build") return Build(rest);
  if (args[0] == "list") return List(rest);
  if (args[0] == "show") return Show(rest);
  return Usage();
}
