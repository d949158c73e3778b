// --import and --set: good files give the game the setup screen would, bad ones are refused
// whole with every error and its line, and nothing is written.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script_fixture.h"

namespace {

using namespace script_test;
using test_support::CurrentTempFolder;
using test_support::ReadFileBytes;

// Uses each key form (number with name, name alone, number alone) and a node range whose {n} is
// filled per node.
const std::string kGood =
    "[export]\n"
    "format = 1\n"
    "[settings]\n"
    "1 board-name = The Lantern and Quill BBS\n"
    "board-software = 3\n"
    "11 = nodes\n"
    "12 = 25\n"
    "[node 1-32]\n"
    "folder = c:\\pcb\\node{n}\n";

TEST(Import, AProvisioningFileGivesWhatTheScreenWould) {
  CurrentTempFolder game("import");
  std::filesystem::create_directory(game / "nodes");
  const script::GamePlan plan = Plan(kGood);
  ASSERT_EQ(Problems(plan), "");
  ASSERT_TRUE(plan.config_bytes);
  // Board 3 fills settings 6 and 10, blank setting 4 becomes N and is saved as NOLOG, and "nodes"
  // becomes NODES\; settings that are not given stay blank.
  EXPECT_EQ(*plan.config_bytes, test_support::CrLfLines({"The Lantern and Quill BBS", "", "", "NOLOG", "PCBoard",
                                                         "DOOR.SYS", "", "", "", "PCBNODE", "NODES\\", "25", "", ""}));
  ASSERT_TRUE(plan.table_bytes);
  // The lower-case folder pattern ends upper-case with a final backslash for each of the 32 nodes.
  EXPECT_EQ(*plan.table_bytes, PcboardTable(32));
  EXPECT_EQ(plan.table_folder, "NODES\\");
}

// A file of settings alone makes the node table the screen's question would make, and
// leaves one that is there alone.
TEST(Import, SettingsAloneMakeADefaultTableOnlyWhereThereIsNone) {
  CurrentTempFolder game("import");
  const std::string settings = "[settings]\n5 = PCBoard\n";
  script::GamePlan plan = Plan(settings);
  ASSERT_EQ(Problems(plan), "");
  // With setting 11 not given and no table in the game folder, the plan adds the default table.
  EXPECT_EQ(plan.table_bytes, nodes::DefaultTableBytes());
  // Any existing file, even one of four bytes, is left alone.
  test_support::WriteFileBytes(game / "DOORINFO.DAT", "mine");
  plan = Plan(settings);
  EXPECT_FALSE(plan.table_bytes);
}

TEST(Import, ChangedSettingsOfAKeptFileAreWrittenTheScreensWay) {
  CurrentTempFolder game("import");
  const std::string kept = PcboardConfig("") + "; extra\r\n";
  std::string text = "[settings]\n";
  const script::LoadedSettings loaded = script::SettingsOfBytes(kept);
  // Each setting is written as its loaded text, followed by the file's raw bytes, as an export
  // gives them.
  for (int n = 1; n <= 14; ++n) text += std::to_string(n) + " = " + script::ValueText(loaded.values[n]).front() + "\n";
  const std::vector<std::string> parts = script::ValueText(kept, true);
  text += "[BRIMVALE.CFG]\nbytes = " + parts.front() + "\n";
  for (std::size_t i = 1; i < parts.size(); ++i) text += "  " + parts[i] + "\n";
  text += "[DOORINFO.DAT]\ntable = missing\n";
  // With no setting changed, the kept bytes return exactly, extra line included.
  EXPECT_EQ(Plan(text).config_bytes, kept);
  const std::size_t at = text.find("2 = Ada Lovelace");
  ASSERT_NE(at, std::string::npos);
  // 16 is the length of the replaced "2 = ..." text, so the rest of the file is carried over.
  const std::string changed = text.substr(0, at) + "2 = Grace Hopper" + text.substr(at + 16);
  const script::GamePlan plan = Plan(changed);
  ASSERT_EQ(Problems(plan), "");
  // One changed setting rebuilds the file the screen's way: the extra line goes, and setting 2
  // starts at byte 27, after the 25-byte setting 1 and its CR LF.
  EXPECT_EQ(plan.config_bytes, PcboardConfig("").replace(27, 12, "Grace Hopper"));
  // The rewrite adds exactly one note to the plan.
  EXPECT_EQ(plan.notes.size(), 1u);
}

// Each bad file: the lines of its errors, and a word of each message.
TEST(Import, BadFilesAreRefusedWithEveryErrorAndItsLine) {
  // Each error is a pair: the line it must be reported on, and a fragment its message must
  // contain.
  struct Case {
    std::string what;
    std::string text;
    std::vector<std::pair<int, std::string>> errors;
  };
  // Several cases list more than one error, so reading goes on past an error. In one of them, "12
  // = 100" is three characters in a two-wide field.
  const std::vector<Case> cases = {
      {"an unknown section", "[settings]\n1 = a\n[colours]\nx = 1\n", {{3, "unknown section [colours]"}}},
      {"an unknown key", "[settings]\nboard = a\n[node 1]\nspeed = 9600\n",
       {{2, "unknown setting \"board\""}, {4, "unknown key \"speed\""}}},
      {"a key twice", "[settings]\n5 = GAP\nboard-software = RBBS\n", {{3, "given twice"}}},
      {"a section twice", "[settings]\n1 = a\n[settings]\n2 = b\n", {{3, "again (first on line 1)"}}},
      {"settings out of range", "[settings]\n15 = x\n5 = 19\n6 = 9\n12 = 100\n13 = t\n",
       {{2, "unknown setting \"15\""}, {3, "board number 19"}, {4, "drop file number 9"}, {5, "more than the field's 2"},
        {6, "not a number"}}},
      {"setting 7 of the older layout", "[settings]\n7 = nolog\n", {{2, "LOG or NOLOG"}}},
      {"node numbers outside 1 to 250", "[node 0]\nport = 1\n[node 240-251]\nirq = 1\n[node 9-3]\n",
       {{1, "node numbers are 1 to 250"}, {3, "node numbers"}, {5, "node numbers"}}},
      {"overlapping ranges", "[node 1-32]\nirq = 4\n[node 30-40]\nirq = 3\n", {{3, "node 30 is in the section on line 1"}}},
      {"values too long", "[settings]\n1 = " + std::string(41, 'x') + "\n[node 7]\nport = 03F8X\n[node 8-9]\nfolder = " +
           std::string(40, 'F') + "{n}\n",
       {{2, "the field's 40"}, {4, "node 7: port: more than the field's 4"}, {6, "nodes 8-9: folder: more than"}}},
      {"characters the node editor refuses", "[node 1-250]\nirq = 4a\n", {{2, "nodes 1-250: irq: not a number"}}},
      {"bytes that are not UTF-8", "[settings]\n1 = Caf\xE9\n9 = ok\n", {{2, "not UTF-8"}}},
      {"a line too long", "[settings]\n9 = " + std::string(300, 'w') + "\n", {{2, "longer than 198 bytes"}}},
      {"no KEY = VALUE", "[settings]\njust words\n", {{2, "neither a [section]"}}},
      {"an unclosed quote", "[settings]\n9 = \"Welcome ; friend\"\n", {{2, "no closing"}}},
      {"a character without a code page 437 form", "[settings]\n9 = 10 \xE2\x82\xAC\n", {{2, "U+20AC"}}},
      {"a format this program does not read", "[export]\nformat = 2\n", {{2, "format 2"}}},
      {"a key outside any section", "1 = a\n", {{1, "outside any [section]"}}},
      {"a node past the table's records", "[DOORINFO.DAT]\nrecords = 10\n[node 11]\nirq = 4\n",
       {{3, "node 11 lies past the table's 10 records"}}},
      {"nodes with a missing table", "[DOORINFO.DAT]\ntable = missing\n[node 1]\nirq = 4\n",
       {{1, "nodes are given, but the table is missing"}}},
      {"a record of the wrong size", "[node 3]\nrecord = \"abc\"\n", {{2, "46 bytes, this one 3"}}},
      {"a record for a range", "[node 3-4]\nrecord = \"abc\"\n", {{2, "belong to one node"}}},
      {"a layout that is not the bytes'", "[settings]\n1 = a\n[BRIMVALE.CFG]\nlayout = older\nbytes = \"a\\r\\n\"\n",
       {{4, "layout = older, but the bytes are of the current layout"}}},
      {"bytes without settings", "[BRIMVALE.CFG]\nbytes = \"a\"\n", {{2, "goes with the [settings]"}}},
      {"an unreachable node table folder", "[settings]\n11 = MISSING\\\n[node 1]\nirq = 4\n",
       {{2, "setting 11 (Node table folder) MISSING\\ cannot be reached"}}},
      {"an unmapped drive for the node table", "[settings]\n11 = Q:\\NODES\\\n[node 1]\nirq = 4\n",
       {{2, "the node table cannot be written there"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentTempFolder game("import");
    const script::GamePlan plan = Plan(c.text);
    // The count is exact, so an unexpected extra problem fails the case.
    ASSERT_EQ(plan.problems.size(), c.errors.size()) << Problems(plan);
    for (std::size_t i = 0; i < c.errors.size(); ++i) {
      EXPECT_EQ(plan.problems[i].line, c.errors[i].first) << Problems(plan);
      EXPECT_NE(plan.problems[i].text.find(c.errors[i].second), std::string::npos) << Problems(plan);
    }
  }
}

// Single changes: only what is given changes, through the same rules.
TEST(Import, SingleChangesKeepEverythingElse) {
  CurrentTempFolder game("set");
  const std::string config = PcboardConfig("") + "; a note kept while nothing changes\r\n";
  // Six whole records and ten bytes of a seventh: 46 * 6 + 10 = 286 bytes.
  std::string table = PcboardTable(4).substr(0, 46 * 6 + 10);  // six records and a cut one
  LayOut(game.path(), config, table, "");
  auto plan_of = [](std::vector<std::pair<int, std::string>> settings,
                    std::vector<std::tuple<int, int, std::string>> node_columns) {
    script::GameText changes;
    for (auto& [n, v] : settings) changes.settings[static_cast<std::size_t>(n - 1)] = script::GivenSetting{v, 1};
    for (auto& [n, c, v] : node_columns)
      changes.nodes[static_cast<std::size_t>(n - 1)].columns[static_cast<std::size_t>(c)] = script::GivenSetting{v, 2};
    services::FileServices files;
    return script::PlanChanges(files, changes);
  };
  // The same values change nothing at all.
  script::GamePlan plan = plan_of({{5, "PCBoard"}, {2, "Ada Lovelace"}}, {{1, 2, "C:\\PCB\\NODE1\\"}});
  // Values equal to those already in the files plan no write to either file.
  EXPECT_EQ(Problems(plan), "");
  EXPECT_FALSE(plan.config_bytes);
  EXPECT_FALSE(plan.table_bytes);
  // A board number sets 5, 6 and 10; the file is written the screen's way.
  plan = plan_of({{5, "1"}}, {});
  // Board 1 fills setting 10 with its id name, and the rebuilt file drops the note line.
  ASSERT_TRUE(plan.config_bytes);
  EXPECT_EQ(script::SettingsOfBytes(*plan.config_bytes).values[10], "WCNODEID");
  EXPECT_EQ(plan.config_bytes->find("; a note"), std::string::npos);
  // A node past the short table's end: the cut record keeps its bytes, blanks between.
  plan = plan_of({}, {{9, 1, "7"}});
  ASSERT_EQ(Problems(plan), "");
  ASSERT_TRUE(plan.table_bytes);
  // Writing node 9 grows the table to nine records: 46 * 9 = 414 bytes.
  EXPECT_EQ(plan.table_bytes->size(), 46u * 9);
  EXPECT_EQ(plan.table_bytes->substr(0, 46 * 6 + 10), table.substr(0, 46 * 6 + 10));
  // The cut seventh record keeps its ten bytes and is padded with 36 blanks, since 10 + 36 = 46.
  EXPECT_EQ(plan.table_bytes->substr(46 * 6 + 10, 36), std::string(36, ' '));
  // Record 9 starts at 46 * 8, with a blank 4-byte port followed by irq "7 ".
  EXPECT_EQ(plan.table_bytes->substr(46 * 8, 6), "    7 ");
  // Refused changes write nothing.
  plan = plan_of({{12, "abc"}}, {{250, 1, "x"}});
  // Setting 12 "abc" and node 250's irq "x" both fail the number rule, and both are reported.
  EXPECT_EQ(plan.problems.size(), 2u) << Problems(plan);
}

}  // namespace
