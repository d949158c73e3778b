// slbtool.exe (the windows preset's build) under wine beside slbtool, byte for byte: the
// same library built from the same sources, the same listing, pictures, help and version on
// standard output (each line ended by LF alone, as on Linux: no C runtime text mode), the
// same exit statuses; a failure names the file the same way, with the system's own words.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/support.h"
#include "testing/windows_programs.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

class SlbtoolSameBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    exe_ = WineCommand(WindowsBuild() / "slbtool.exe", why);
    if (exe_.empty()) GTEST_SKIP() << why;
    // Both programs in copies of one folder holding the screen sources.
    for (const fs::path* dir : {&linux_dir_.path(), &windows_dir_.path()})
      for (const auto& entry : fs::directory_iterator(fs::path(BRIMVALE_SOURCE_DIR) / "setup" / "screens"))
        if (entry.path().extension() == ".scr") fs::copy_file(entry.path(), *dir / entry.path().filename());
  }

  // Runs both with `args`; returns the Linux run after comparing it with the Windows one.
  CapturedRun Both(const std::vector<std::string>& args) {
    std::vector<std::string> linux_argv = {SLBTOOL_PATH};
    std::vector<std::string> windows_argv = exe_;
    linux_argv.insert(linux_argv.end(), args.begin(), args.end());
    windows_argv.insert(windows_argv.end(), args.begin(), args.end());
    const CapturedRun a = RunCaptured(linux_argv, linux_dir_.path());
    const CapturedRun b = RunUnderWine(windows_argv, windows_dir_.path());
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.out, a.out);
    return a;
  }

  std::vector<std::string> Sources() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(linux_dir_.path()))
      if (entry.path().extension() == ".scr") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> exe_;
  TempFolder linux_dir_{"slbtool_same_linux"}, windows_dir_{"slbtool_same_windows"};
};

TEST_F(SlbtoolSameBytes, LibraryListingPicturesAndTexts) {
  std::vector<std::string> build = {"build", "BRIMVALE.SLB"};
  for (const std::string& source : Sources()) build.push_back(source);
  ASSERT_EQ(Both(build).status, 0);
  const std::optional<std::string> library = ReadFileBytes(linux_dir_ / "BRIMVALE.SLB");
  ASSERT_TRUE(library.has_value());
  EXPECT_EQ(ReadFileBytes(windows_dir_ / "BRIMVALE.SLB"), library);

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"list", "BRIMVALE.SLB"},
           {"show", "BRIMVALE.SLB", "51", "--plain"},
           {"show", "BRIMVALE.SLB", "51", "74"},
           {"--version"},
           {"show", "BRIMVALE.SLB", "1200"},
           {"show", "BRIMVALE.SLB", "x52"},
       }) {
    SCOPED_TRACE(args[0] + (args.size() > 2 ? " " + args[2] : ""));
    const CapturedRun run = Both(args);
    EXPECT_EQ(run.out.find("\r\n"), std::string::npos);
  }
}

// The same help, but for its last line: a Windows sysop has no manual pages, the zip has
// them as text in docs\.
TEST_F(SlbtoolSameBytes, HelpPointsToTheZipsDocumentation) {
  std::vector<std::string> windows_argv = exe_;
  windows_argv.push_back("--help");
  const CapturedRun a = RunCaptured({SLBTOOL_PATH, "--help"}, linux_dir_.path());
  const CapturedRun b = RunUnderWine(windows_argv, windows_dir_.path());
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0);
  std::string expected = a.out;
  const std::string manual_page = "See slbtool(1).\n";
  ASSERT_TRUE(expected.ends_with(manual_page)) << expected;
  expected.replace(expected.size() - manual_page.size(), manual_page.size(),
                   "See docs\\slbtool.txt and docs\\windows.html beside slbtool.exe.\n");
  EXPECT_EQ(b.out, expected);
}

// cmd.exe hands wildcards to the program: the C runtime expands them, so the help's
// `slbtool build BRIMVALE.SLB *.scr` builds the same library on Windows.
TEST_F(SlbtoolSameBytes, WildcardsExpandAsInAShell) {
  std::vector<std::string> build = {"build", "BRIMVALE.SLB"};
  for (const std::string& source : Sources()) build.push_back(source);
  ASSERT_EQ(RunCaptured([&] {
              std::vector<std::string> argv = {SLBTOOL_PATH};
              argv.insert(argv.end(), build.begin(), build.end());
              return argv;
            }(),
                        linux_dir_.path())
                .status,
            0);
  std::vector<std::string> windows_argv = exe_;
  windows_argv.insert(windows_argv.end(), {"build", "BRIMVALE.SLB", "*.scr"});
  const CapturedRun run = RunUnderWine(windows_argv, windows_dir_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  const std::optional<std::string> library = ReadFileBytes(linux_dir_ / "BRIMVALE.SLB");
  ASSERT_TRUE(library.has_value());
  EXPECT_EQ(ReadFileBytes(windows_dir_ / "BRIMVALE.SLB"), library);
}

TEST_F(SlbtoolSameBytes, FailuresNameTheFile) {
  const CapturedRun a = Both({"list", "NOPE.SLB"});
  EXPECT_EQ(a.status, 1);
  const CapturedRun b = RunUnderWine([&] {
    std::vector<std::string> argv = exe_;
    argv.insert(argv.end(), {"list", "NOPE.SLB"});
    return argv;
  }(), windows_dir_.path());
  // The reason is the system's own ("File not found" there).
  EXPECT_EQ(b.err.rfind("slbtool: cannot read NOPE.SLB: ", 0), 0u) << b.err;
  EXPECT_EQ(b.err.find('\r'), std::string::npos) << b.err;
  EXPECT_EQ(b.err.back(), '\n');
}

}  // namespace
