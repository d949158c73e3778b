// The sysop's typical first run of bh_setup.exe, the Windows program, under wine in a
// terminal emulator: the steps of typical_run_test.cpp. wine draws the Windows console into
// the pseudo-terminal; the program reads the console's key events and writes the same files.
#include "testing/windows_programs.h"
#include "typical_run.h"

namespace {

using namespace test_support;

class WineTypicalRun : public typical_run::TypicalRunSteps {
 protected:
  void SetUp() override {
    std::string why;
    command_ = WineCommand(WindowsBuild() / "bh_setup.exe", why);
    if (command_.empty()) GTEST_SKIP() << why;
    fs::copy_file(WindowsBuild() / "BRIMVALE.SLB", dir_ / "BRIMVALE.SLB");
  }

  std::vector<std::string> command_;
};

TEST_F(WineTypicalRun, BoardByNumberNewNodeTableAndSave) { RunSteps(command_, 30000); }

}  // namespace
