// The sysop's typical first run of bh_setup, end to end in a real terminal.
#include "typical_run.h"

namespace {

class TypicalRun : public typical_run::TypicalRunSteps {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::filesystem::path(BRIMVALE_BINARY_DIR) / "BRIMVALE.SLB", dir_ / "BRIMVALE.SLB");
  }
};

TEST_F(TypicalRun, BoardByNumberNewNodeTableAndSave) { RunSteps({BRIMVALE_BINARY_DIR "/bh_setup"}, 5000); }

TEST_F(TypicalRun, OnATerminalOf24Rows) { RunSteps({BRIMVALE_BINARY_DIR "/bh_setup"}, 5000, 24); }

}  // namespace
