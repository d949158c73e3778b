// bh_setup.exe's own lines under wine, away from the console: --help names the library
// beside bh_setup.exe (or the one BRIMVALE_DATA_DIR names), and every line it writes (help,
// version, usage, the refusal when standard input and output are no console) leaves as
// written, each ended by LF alone: never the C runtime's text mode with its CR LF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/support.h"
#include "testing/windows_programs.h"

namespace {

using namespace test_support;

class WineOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    command_ = WineCommand(WindowsBuild() / "bh_setup.exe", why);
    if (command_.empty()) GTEST_SKIP() << why;
  }
  CapturedRun Run(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv = command_;
    argv.insert(argv.begin() + 1, environment.begin(), environment.end());  // after env
    argv.insert(argv.end(), args.begin(), args.end());
    return RunUnderWine(argv, dir_.path());
  }

  std::vector<std::string> command_;
  TempFolder dir_{"wine_output"};
};

TEST_F(WineOutput, HelpNamesTheLibraryBesideTheProgram) {
  const CapturedRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.find('\r'), std::string::npos) << help.out;
  EXPECT_EQ(help.out.rfind("Usage: bh_setup\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("\n  " + WineName(WindowsBuild()) + "\\BRIMVALE.SLB\n"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Runs in a console window"), std::string::npos) << help.out;
  // No manual pages on Windows: the zip's documentation instead.
  EXPECT_TRUE(help.out.ends_with("\nSee docs\\bh_setup.txt and docs\\windows.html beside bh_setup.exe.\n")) << help.out;

  const CapturedRun other = Run({"--help"}, {"BRIMVALE_DATA_DIR=C:\\SCREENS"});
  EXPECT_NE(other.out.find("\n  C:\\SCREENS\\BRIMVALE.SLB\n"), std::string::npos) << other.out;
}

TEST_F(WineOutput, EveryLineEndsInLfAlone) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // the whole output, or its start
    std::string err;
  };
  const Case cases[] = {
      {{"--version"}, 0, "bh_setup (brimvale-tools) ", ""},
      {{"--bogus"}, 2, "", "Usage: bh_setup [--help | --version]\n"},
      {{"--help", "extra"}, 2, "", "Usage: bh_setup [--help | --version]\n"},
      // Standard input is /dev/null, standard output a pipe: no console to draw in.
      {{}, 1, "", "bh_setup: standard input and output must be a console window\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    const CapturedRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << run.out;
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
