// --export of crafted game folders: the text a sysop reads, and the round trip through
// --import into an empty folder, byte for byte.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script_fixture.h"

namespace {

using namespace script_test;
using test_support::CurrentTempFolder;
using test_support::ReadFileBytes;

// table_folder is where LayOut puts the node table, relative to the game folder; "" means the game
// folder itself.
std::string ExportOf(const std::optional<std::string>& config, const std::optional<std::string>& table,
                     const std::string& table_folder = "nodes") {
  CurrentTempFolder game("export");
  LayOut(game.path(), config, table, table_folder);
  services::FileServices files;
  const script::ExportOutcome out = script::ExportGame(files, "9.9");
  EXPECT_TRUE(out.ok) << out.failure;
  return out.text;
}

// Every folder's export, imported into an empty folder (with the node table's folder made),
// gives the same files; imported over the folder itself, it changes nothing.
TEST(Export, RoundTripGivesTheSameBytes) {
  std::string nul_record(46, '\0');
  std::string odd_table = PcboardTable(4);
  // Record 6 (offset 46 * 5) becomes all NUL bytes, record 7's folder field becomes a lower-case
  // path, and record 8's 4-byte port field gets a control byte.
  odd_table.replace(46 * 5, 46, nul_record);                                         // node 6: NULs
  odd_table.replace(46 * 6 + 6, 40, std::string("c:\\lower\\case") + std::string(27, ' '));  // node 7
  odd_table.replace(46 * 7, 4, "ab\x01 ");                                            // node 8's port
  std::string records_with_tabs = PcboardTable(2);
  records_with_tabs.replace(46 * 2 + 4, 2, "X ");  // node 3's interrupt line: no number
  // Longer than one line read takes, so the export must keep the bytes that follow the cut.
  const std::string long_line(120, 'B');
  struct Case {
    std::string what;
    std::optional<std::string> config;
    std::optional<std::string> table;
    std::string folder = "nodes";
  };
  // Each case is a shape the round trip must carry unchanged. In "a table of 260 records", ten
  // extra 46-byte records of 'Z' follow the table.
  const std::vector<Case> cases = {
      {"a new PCBoard game", PcboardConfig(), PcboardTable(32)},
      {"the default table", PcboardConfig(), nodes::DefaultTableBytes()},
      {"the table in the game folder", PcboardConfig(""), PcboardTable(4), ""},
      {"the older layout",
       test_support::CrLfLines({"x", "Y", "Board", "Sysop", "DOOR.SYS", "old6", "LOG", "B.BUL", "B.ANS", "Wildcat",
                                "Hello", "10", "20", "30"}),
       nodes::DefaultTableBytes(), ""},
      {"LF line ends", std::string("A\nB\nY\nNOLOG\nGAP\nDOOR.SYS\n\n\n\n\n\n1\n2\n3\n"), std::nullopt, ""},
      {"lines after the 14th and no last line end", PcboardConfig() + "; a note\r\nmore", PcboardTable(1)},
      {"fewer lines", std::string("Only\r\nthree\r\nlines"), std::nullopt, ""},
      {"a line of 120 bytes", PcboardConfig().replace(0, 25, long_line), PcboardTable(1)},
      {"odd bytes in settings",
       test_support::CrLfLines({" padded ", "\x01\x02\xFF", "y", "log", "3", "door.sys", "A;B ; C", "\"q\"",
                                "Caf\x82 \xB0\xB1\xB2", "{n}", "NODES\\", "1x", "", "999"}),
       PcboardTable(2)},
      {"a short table", PcboardConfig(), PcboardTable(10).substr(0, 46 * 10)},
      {"a table with a cut record", PcboardConfig(), PcboardTable(3).substr(0, 46 * 3 + 17)},
      {"an empty table", PcboardConfig(), std::string()},
      {"a table of 260 records", PcboardConfig(), PcboardTable(3) + std::string(46 * 10, 'Z')},
      {"records the editor does not write", PcboardConfig(), odd_table},
      {"an interrupt line without a number", PcboardConfig(), records_with_tabs},
      {"no node table", PcboardConfig(), std::nullopt},
      {"no configuration", std::nullopt, nodes::DefaultTableBytes(), ""},
      {"nothing at all", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = ExportOf(c.config, c.table, c.folder);
    {
      CurrentTempFolder empty("import");
      // The table's folder is made before the import, and an empty c.folder makes only the game
      // folder itself.
      std::filesystem::create_directories(empty / c.folder);
      const script::GamePlan plan = Plan(text);
      ASSERT_EQ(Problems(plan), "") << text;
      services::FileServices files;
      std::vector<std::string> done;
      std::string failure;
      ASSERT_TRUE(script::WritePlan(files, plan, done, failure)) << failure;
      // The expected value is optional, so a case with no configuration or no table expects the
      // import to leave that file absent.
      EXPECT_EQ(ReadFileBytes(empty / "BRIMVALE.CFG"), c.config) << text;
      EXPECT_EQ(ReadFileBytes(empty / c.folder / "DOORINFO.DAT"), c.table) << text;
      // Imported again: nothing changes.
      std::vector<std::string> again;
      // A second write of the same plan over the written files must report each file as unchanged.
      ASSERT_TRUE(script::WritePlan(files, Plan(text), again, failure)) << failure;
      for (const std::string& line : again) EXPECT_EQ(line.rfind("unchanged: ", 0), 0u) << line;
    }
  }
}

// Fixes the export's tail in full: keys aligned, nodes 1 to 4 each in their own section, and the
// identical rest collapsed into one range.
TEST(Export, AFourNodePcboardGameReadsAsTheSysopWroteIt) {
  const std::string text = ExportOf(PcboardConfig(), PcboardTable(4));
  const std::string expected_tail =
      "[settings]\n"
      "1  board-name        = The Lantern and Quill BBS\n"
      "2  sysop-name        = Ada Lovelace\n"
      "3  local-status-line = Y\n"
      "4  activity-log      = Y\n"
      "5  board-software    = PCBoard\n"
      "6  drop-file         = DOOR.SYS\n"
      "7  score-bulletin    = BRIMVALE.BUL\n"
      "8  colour-bulletin   = BRIMVALE.ANS\n"
      "9  welcome-line      = Welcome, traveller!\n"
      "10 node-id-name      = PCBNODE\n"
      "11 node-table-folder = NODES\\\n"
      "12 turns-per-day     = 25\n"
      "13 minutes-per-visit = 30\n"
      "14 purge-idle-days   = 60\n"
      "\n"
      "[DOORINFO.DAT]\n"
      "; NODES\\DOORINFO.DAT: 250 records of 46 bytes.\n"
      "table   = present\n"
      "\n"
      "[node 1]\n"
      "port   = 03F8\n"
      "irq    = 4\n"
      "folder = C:\\PCB\\NODE1\\\n"
      "\n"
      "[node 2]\n"
      "port   = 02F8\n"
      "irq    = 3\n"
      "folder = C:\\PCB\\NODE2\\\n"
      "\n"
      "[node 3]\n"
      "port   = 03E8\n"
      "irq    = 4\n"
      "folder = C:\\PCB\\NODE3\\\n"
      "\n"
      "[node 4]\n"
      "port   = 02E8\n"
      "irq    = 3\n"
      "folder = C:\\PCB\\NODE4\\\n"
      "\n"
      "[node 5-250]\n"
      "port   = 0000\n"
      "irq    = 0\n"
      "folder =\n";
  // Only the tail is compared, since the text before [settings] is not fixed by this test.
  ASSERT_GE(text.size(), expected_tail.size());
  EXPECT_EQ(text.substr(text.size() - expected_tail.size()), expected_tail) << text;
  EXPECT_EQ(text.find("[BRIMVALE.CFG]"), std::string::npos);  // the screen's own file needs no copy
}

TEST(Export, NodesAlikeButForTheirNumberAreOneRange) {
  std::string table = nodes::DefaultTableBytes();
  // Each record is port "0000", irq "0 " and a 40-byte blank-padded folder: 4 + 2 + 40 = 46. Nodes
  // 1 to 100 follow one folder pattern and the rest another.
  for (int n = 1; n <= 250; ++n) {
    std::string folder = n <= 100 ? "C:\\SBBS\\NODE" + std::to_string(n) + "\\" : "D:\\N" + std::to_string(n) + "\\X\\";
    folder.resize(40, ' ');
    table.replace(static_cast<std::size_t>(n - 1) * 46, 46, "0000" + std::string("0 ") + folder);
  }
  const std::string text = ExportOf(PcboardConfig(), table);
  // The pattern changes at node 101, so two ranges result, with {n} standing for the node number.
  EXPECT_NE(text.find("[node 1-100]\nport   = 0000\nirq    = 0\nfolder = C:\\SBBS\\NODE{n}\\\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[node 101-250]\nport   = 0000\nirq    = 0\nfolder = D:\\N{n}\\X\\\n"), std::string::npos)
      << text;
}

TEST(Export, OddFilesAreRecordedAsSuch) {
  const std::string older = ExportOf(
      test_support::CrLfLines({"x", "Y", "Board", "Sysop", "DOOR.SYS", "o6", "NOLOG", "B", "C", "D", "E", "1", "2", "3"}),
      std::nullopt, "");
  // An older-layout file is recorded whole as quoted lines, with CR LF escaped as \r\n and each
  // line continued on an indented line.
  EXPECT_NE(older.find("[BRIMVALE.CFG]\n"), std::string::npos) << older;
  EXPECT_NE(older.find("layout = older\n"), std::string::npos) << older;
  EXPECT_NE(older.find("bytes  = \"x\\r\\n\"\n         \"Y\\r\\n\"\n"), std::string::npos) << older;
  EXPECT_NE(older.find("table   = missing"), std::string::npos) << older;

  // Two records and five bytes: the leftover "03E84" is the first five bytes of record 3, its port
  // 03E8 and the irq digit 4.
  const std::string short_table = ExportOf(PcboardConfig(), PcboardTable(2).substr(0, 46 * 2 + 5));
  EXPECT_NE(short_table.find("records = 2\nafter   = 03E84\n"), std::string::npos) << short_table;

  std::string nul = nodes::DefaultTableBytes();
  // An all-NUL record gets its port as escaped bytes, and the whole record follows as record =.
  nul.replace(0, 46, std::string(46, '\0'));
  const std::string odd = ExportOf(PcboardConfig(), nul);
  EXPECT_NE(odd.find("[node 1]\nport   = \"\\x00\\x00\\x00\\x00\"\n"), std::string::npos) << odd;
  EXPECT_NE(odd.find("record = \"\\x00"), std::string::npos) << odd;
}

// An unmapped drive in setting 11 leaves the table unread, but the export still succeeds, with
// exactly one warning naming the drive.
TEST(Export, AnUnmappedNodeTableFolderKeepsTheSettings) {
  CurrentTempFolder game("export");
  LayOut(game.path(), PcboardConfig("Q:\\BRIM\\NODES\\"), std::nullopt);
  services::FileServices files;
  const script::ExportOutcome out = script::ExportGame(files, "9.9");
  ASSERT_TRUE(out.ok) << out.failure;
  EXPECT_NE(out.text.find("table   = not-read"), std::string::npos) << out.text;
  ASSERT_EQ(out.warnings.size(), 1u);
  EXPECT_NE(out.warnings[0].find("Q:"), std::string::npos) << out.warnings[0];
}

}  // namespace
