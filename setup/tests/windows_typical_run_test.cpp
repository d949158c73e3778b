// The sysop's typical first run of bh_setup.exe, the Windows program, under wine in a
// terminal emulator: the steps of typical_run_test.cpp. wine draws the Windows console into
// the pseudo-terminal; the program reads the console's key events and writes the same files.
#include <cstdlib>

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
  }

  std::vector<std::string> command_;
};

TEST_F(WineTypicalRun, BoardByNumberNewNodeTableAndSave) {
  fs::copy_file(WindowsBuild() / "BRIMVALE.SLB", dir_ / "BRIMVALE.SLB");
  RunSteps(command_, 30000);
}

// The Windows zip as a sysop unpacks it (packaging/windows/check-zip.sh names the folder in
// BRIMVALE_UNPACKED_ZIP): bh_setup.exe started from there in a game folder that has no
// screen library takes the one beside it.
TEST_F(WineTypicalRun, FromTheUnpackedZipWithTheLibraryBesideTheProgram) {
  const char* unpacked = std::getenv("BRIMVALE_UNPACKED_ZIP");
  if (!unpacked || !*unpacked) GTEST_SKIP() << "BRIMVALE_UNPACKED_ZIP is not set (make package-windows-check sets it)";
  std::string why;
  const std::vector<std::string> command = WineCommand(fs::path(unpacked) / "bh_setup.exe", why);
  ASSERT_FALSE(command.empty()) << why;
  ASSERT_TRUE(fs::exists(fs::path(unpacked) / "BRIMVALE.SLB"));
  RunSteps(command, 30000);
  EXPECT_FALSE(fs::exists(dir_ / "BRIMVALE.SLB"));
}

}  // namespace
