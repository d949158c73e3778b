// slbtool: compiles screen source files into the screen library BRIMVALE.SLB, lists a
// library's screens and shows one in the terminal.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/manual_line.h"
#include "common/standard_streams.h"
#include "common/visible_text.h"
#include "platform/console/cp437.h"
#include "platform/files/file_system.h"
#include "slbtool/slb_library.h"

#ifdef _WIN32
// The Windows command prompt leaves wildcards to the program: the C runtime expands them,
// so that `slbtool build BRIMVALE.SLB *.scr` works there as in a Linux shell.
extern "C" {
int _dowildcard = -1;
}
#endif

namespace {

constexpr const char* kUsage =
    "Usage: slbtool build OUT.SLB SOURCE...    compile screen sources into a library\n"
    "       slbtool list FILE.SLB              list the library's screens\n"
    "       slbtool show FILE.SLB N [N...] [--plain]\n"
    "                                          draw screens N... in turn, as the\n"
    "                                          setup program would, and print them\n"
    "       slbtool --help | --version\n";

// After the usage lines, laid out as trophix's and bh_setup's help: what it does, an
// example, the exit statuses, the two options, the manual page.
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
    "fault or a screen is not in the library; 2 wrong usage.\n"
    "\n"
    "  slbtool --help      show this help\n"
    "  slbtool --version   show the version\n"
    BRIMVALE_MANUAL_LINE("slbtool");

// One line on standard error. It carries file names and source text: control bytes in them
// are shown as \xHH, never sent to the terminal.
void Complain(const std::string& message) {
  const std::string line = common::VisibleText(message) + "\n";
  std::fputs(line.c_str(), stderr);
}

// Errors name the file and the system's reason.
int Fail(const std::string& what, const platform::SysFailure& failure) {
  Complain("slbtool: " + what + ": " + platform::FailureText(failure));
  return 1;
}

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// The whole file, or the system's failure. The file calls go through the platform's file
// seam, so that slbtool builds for every system bh_setup does.
platform::SysFailure ReadWholeFile(const std::string& path, std::string& out) {
  const platform::OpenResult opened = platform::OpenPath(path, platform::kOpenRead);
  if (platform::Failed(opened.failure)) return opened.failure;
  out.clear();
  char buffer[65536];
  platform::SysFailure failure;
  for (;;) {
    const platform::CountResult got = platform::ReadAll(opened.file, buffer, sizeof buffer);
    if (platform::Failed(got.failure)) {
      failure = got.failure;
      break;
    }
    out.append(buffer, got.count);
    if (got.count < sizeof buffer) break;
  }
  platform::Close(opened.file);
  return failure;
}

// Writes through a new file of its own in the output's folder (created exclusively, so never
// through a link planted under its name), flushed to disk and renamed into place: a failed
// build never leaves a half library, and an old one stays until the new one is whole.
platform::SysFailure WriteWholeFile(const std::string& path, const std::string& content) {
  std::string temp;
  const platform::OpenResult created = platform::CreateTempBeside(path, temp);
  if (platform::Failed(created.failure)) return created.failure;
  platform::SysFailure failure = platform::SetPermissions(created.file, platform::NewFilePermissions());
  if (!platform::Failed(failure)) {
    const platform::CountResult put = platform::WriteAll(created.file, content.data(), content.size());
    failure = platform::Failed(put.failure)   ? put.failure
              : put.count < content.size() ? platform::FailureOf(platform::SysError::kNoSpace)
                                           : platform::Sync(created.file);
  }
  const platform::SysFailure closed = platform::Close(created.file);
  if (!platform::Failed(failure)) failure = closed;
  if (!platform::Failed(failure)) failure = platform::Rename(temp, path);
  if (platform::Failed(failure)) platform::Remove(temp);
  return failure;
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
    if (const platform::SysFailure f = ReadWholeFile(args[k], source); platform::Failed(f))
      return Fail("cannot read " + args[k], f);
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
  if (const platform::SysFailure f = WriteWholeFile(args[0], library); platform::Failed(f))
    return Fail("cannot write " + args[0], f);
  return 0;
}

int List(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  std::string library;
  if (const platform::SysFailure f = ReadWholeFile(args[0], library); platform::Failed(f))
    return Fail("cannot read " + args[0], f);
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
  if (const platform::SysFailure f = ReadWholeFile(rest[0], library); platform::Failed(f))
    return Fail("cannot read " + rest[0], f);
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
  common::UseBinaryStandardStreams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(kUsage, stdout);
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
