// --check of crafted game folders: its findings, one a line, and whether something is wrong.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/check.h"
#include "script_fixture.h"

namespace {

using namespace script_test;
using test_support::CurrentTempFolder;

// One --check run in summary: every finding as text, plus counts of errors and warnings.
struct Checked {
  std::string lines;  // every finding's line
  int errors = 0;
  int warnings = 0;
};

// Runs CheckGame with no path, on the folder the test has just made with CurrentTempFolder, and
// cross-checks SummaryLine against counts taken here.
Checked CheckHere() {
  services::FileServices files;
  Checked out;
  const std::vector<script::Finding> findings = script::CheckGame(files);
  for (const auto& f : findings) {
    out.lines += script::FindingLine(f) + "\n";
    // A bool adds as 0 or 1, and findings of any other level count toward neither total.
    out.errors += f.level == script::Level::kError;
    out.warnings += f.level == script::Level::kWarning;
  }
  EXPECT_EQ(script::SummaryLine(findings),
            "summary: errors=" + std::to_string(out.errors) + " warnings=" + std::to_string(out.warnings));
  return out;
}

// The screen library from the build folder; copying it into a game folder makes the library check
// pass.
const std::string kLibrary = std::string(BRIMVALE_BINARY_DIR) + "/BRIMVALE.SLB";

TEST(Check, AWholeGameIsWell) {
  CurrentTempFolder game("check");
  std::filesystem::copy_file(kLibrary, game / "BRIMVALE.SLB");
  std::filesystem::create_directories(game / "nodes/node1");
  std::string table = nodes::DefaultTableBytes();
  table.replace(6, 13, "NODES\\NODE1\\ ");
  LayOut(game.path(), PcboardConfig(), table);
  const Checked c = CheckHere();
  EXPECT_EQ(c.errors, 0) << c.lines;
  EXPECT_EQ(c.warnings, 0) << c.lines;
  EXPECT_NE(c.lines.find("ok: screen library: BRIMVALE.SLB (the game folder's own)"), std::string::npos) << c.lines;
  EXPECT_NE(c.lines.find("ok: nodes: 1 drop-file folder present"), std::string::npos) << c.lines;
}

// Each broken folder: the findings that must be among the lines (as they start).
TEST(Check, BrokenGamesAreToldLineByLine) {
  // Four whole 46-byte records and three bytes of a fifth: 46 * 4 + 3 = 187 bytes.
  std::string cut_table = PcboardTable(4).substr(0, 46 * 4 + 3);
  std::string bad_nodes = PcboardTable(4);
  // Record 3 starts at 46 * 2, with its folder at offset 6 and its irq at offset 4, so node 3 gets
  // a lower-case path and node 4 gets irq "x ".
  bad_nodes.replace(46 * 2 + 6, 15, "c:\\pcb\\node3   ");
  bad_nodes.replace(46 * 3 + 4, 2, "x ");
  struct Case {
    std::string what;
    std::optional<std::string> config;
    std::optional<std::string> table;
    std::vector<std::string> findings;
    // Tells whether the case must give at least one error; the unknown drop file case gives only a
    // warning, so it sets this false.
    bool wrong = true;
  };
  const std::vector<Case> cases = {
      {"no configuration", std::nullopt, std::nullopt, {"error: BRIMVALE.CFG: not found"}},
      {"settings breaking their rules",
       test_support::CrLfLines({"B", "S", "Y", "log", "3", "door.sys", "X.BUL", "X.", "W", "N", "NODES", "1x", "30", "60"}),
       nodes::DefaultTableBytes(),
       {"warning: BRIMVALE.CFG line 4: setting 4 (Activity log) \"log\"",
        "error: BRIMVALE.CFG line 5: setting 5 (Board software) \"3\": a board number",
        "error: BRIMVALE.CFG line 6: setting 6 (Drop file) \"door.sys\": stored by the setup screen as \"DOOR.SYS\"",
        "error: BRIMVALE.CFG line 11: setting 11 (Node table folder) \"NODES\": stored",
        "error: BRIMVALE.CFG line 12: setting 12 (Turns per day) \"1x\": not a number"}},
      {"the older layout and LF lines",
       std::string("x\nY\nBoard\nSysop\nDOOR.SYS\no6\nLOG\nB\nC\nD\nE\n1\n2\n3\n"), std::nullopt,
       {"warning: BRIMVALE.CFG lines 1-14: LF alone", "warning: BRIMVALE.CFG: the older layout"}},
      {"fewer lines", std::string("A\r\nB\r\n"), std::nullopt, {"error: BRIMVALE.CFG: 2 lines: settings 3 to 14"}},
      {"an unknown drop file", PcboardConfig().replace(PcboardConfig().find("DOOR.SYS"), 8, "XX.SYS"),
       nodes::DefaultTableBytes(), {"warning: BRIMVALE.CFG line 6: setting 6 (Drop file) \"XX.SYS\": none"}, false},
      {"no node table", PcboardConfig(), std::nullopt,
       {"ok: node table folder NODES\\: there", "error: NODES\\DOORINFO.DAT: not found"}},
      {"a cut table", PcboardConfig(), cut_table,
       {"error: NODES\\DOORINFO.DAT: 4 whole records and 3 bytes", "error: NODES\\DOORINFO.DAT: 4 records: the game reads 250"}},
      {"nodes the editor would not store", PcboardConfig(), bad_nodes,
       {"error: node 3: folder \"c:\\\\pcb\\\\node3\": stored by the node editor as \"C:\\\\PCB\\\\NODE3\\\\\"",
        "error: node 4: irq \"x\": not a number", "warning: nodes 1-2: drop-file folders on drive C: not looked at"}},
      {"a missing node table folder", PcboardConfig("GONE\\"), std::nullopt,
       {"error: node table folder GONE\\: cannot be reached"}},
      {"an unmapped drive", PcboardConfig("Q:\\NODES\\"), std::nullopt,
       {"error: node table folder Q:\\NODES\\: cannot be reached: Drive Q: is not mapped"}},
      {"a missing drop-file folder", PcboardConfig(),
       nodes::DefaultTableBytes().replace(6, 9, "NODES\\N1\\"), {"error: node 1: drop-file folder NODES\\N1\\ not found"}},
  };
  // Each case gets a fresh folder with the library, and LayOut receives the case's optional
  // configuration and table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentTempFolder game("check");
    std::filesystem::copy_file(kLibrary, game / "BRIMVALE.SLB");
    LayOut(game.path(), c.config, c.table);
    const Checked checked = CheckHere();
    for (const std::string& f : c.findings) {
      bool found = false;
      // Every line ends in '\n' (see CheckHere), so find always succeeds and `at` steps from one
      // line start to the next. A finding therefore matches only at the start of a line.
      for (std::size_t at = 0; at < checked.lines.size(); at = checked.lines.find('\n', at) + 1)
        found = found || checked.lines.compare(at, f.size(), f) == 0;
      EXPECT_TRUE(found) << f << "\nin:\n" << checked.lines;
    }
    // A case counts as wrong exactly when it gives one or more errors.
    EXPECT_EQ(checked.errors > 0, c.wrong) << checked.lines;
  }
}

TEST(Check, AMissingScreenLibraryIsAnError) {
  CurrentTempFolder game("check");
  LayOut(game.path(), PcboardConfig(), nodes::DefaultTableBytes());
  // The variable is saved and restored around the run, before any expectation, so its value does
  // not carry into later tests.
  const char* before = std::getenv("BRIMVALE_DATA_DIR");
  const std::string saved = before ? before : "";
  setenv("BRIMVALE_DATA_DIR", game.path().c_str(), 1);
  const Checked c = CheckHere();
  if (before) setenv("BRIMVALE_DATA_DIR", saved.c_str(), 1); else unsetenv("BRIMVALE_DATA_DIR");
  // rfind at position 0 is a starts-with test, and the expected result 0 also makes this the first
  // line.
  EXPECT_EQ(c.lines.rfind("error: screen library: BRIMVALE.SLB is neither in the game folder nor in ", 0), 0u) << c.lines;
}

}  // namespace
