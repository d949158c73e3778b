// Loading and saving BRIMVALE.CFG against byte fixtures.
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config_fixture.h"

namespace {

using config::DoorConfig;
using namespace config_test;

std::array<std::string, 14> Settings(const DoorConfig& cfg) { return cfg.settings; }

std::string Numbered(int n) { return "L" + std::to_string(n); }

// Fourteen lines "L1" to "L14", with `line7` on line 7 and `line4` on line 4.
std::string FourteenLines(const std::string& line4, const std::string& line7) {
  std::string out;
  for (int n = 1; n <= 14; ++n) out += (n == 4 ? line4 : n == 7 ? line7 : Numbered(n)) + "\r\n";
  return out;
}

DoorConfig Loaded(bool* found = nullptr) {
  DoorConfig cfg;
  services::FileServices files;
  const bool f = config::LoadConfig(files, cfg);
  if (found) *found = f;
  return cfg;
}

TEST(ConfigFile, NameIsFixed) { EXPECT_EQ(config::ConfigFileName(), "BRIMVALE.CFG"); }

TEST(ConfigFile, MissingFileLeavesSettingsAndSavesTheThirtyThreeByteFile) {
  CurrentTempFolder dir;
  Session session;
  DoorConfig cfg;
  cfg[1] = "kept";
  EXPECT_FALSE(session.LoadConfig(cfg));
  EXPECT_EQ(cfg[1], "kept");

  DoorConfig empty;
  session.SaveConfig(empty);
  std::string want = CrLfLines({"", "", "", "NOLOG", "", "", "", "", "", "", "", "", "", ""});
  ASSERT_EQ(want.size(), 33u);
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), want);
  EXPECT_EQ(empty[4], "NOLOG");
}

TEST(ConfigFile, OlderLayoutIsRecognisedByItsSeventhLine) {
  struct Case {
    std::string line7;
    bool older;
    std::string setting4;
  };
  const std::vector<Case> cases = {
      {"LOG", true, "Y"},  {"log", true, "Y"},   {"Log", true, "Y"},    {"NOLOG", true, "N"},
      {"nolog", true, "N"}, {"NoLoG", true, "N"}, {"LOG ", false, "N"}, {" NOLOG", false, "N"},
      {"LOGS", false, "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line 7: \"" + c.line7 + "\"");
    CurrentTempFolder dir;
    Session session;
    WriteFileBytes("BRIMVALE.CFG", FourteenLines(Numbered(4), c.line7));
    bool found = false;
    const DoorConfig cfg = Loaded(&found);
    EXPECT_TRUE(found);
    std::array<std::string, 14> want;
    if (c.older) {
      want = {"L3", "L4", "L2", c.setting4, "L10", "L5", "L8", "L9", "L11", "", "", "L12", "L13", "L14"};
    } else {
      for (int n = 1; n <= 14; ++n) want[static_cast<std::size_t>(n - 1)] = n == 7 ? c.line7 : Numbered(n);
      want[3] = c.setting4;
    }
    EXPECT_EQ(Settings(cfg), want);
    // Loading never touches the file.
    EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), FourteenLines(Numbered(4), c.line7));
  }
}

TEST(ConfigFile, OlderLayoutIsSavedInTheCurrentOrder) {
  CurrentTempFolder dir;
  Session session;
  WriteFileBytes("BRIMVALE.CFG", FourteenLines("L4", "log"));
  DoorConfig cfg = Loaded();
  session.SaveConfig(cfg);
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"),
            CrLfLines({"L3", "L4", "L2", "LOG", "L10", "L5", "L8", "L9", "L11", "", "", "L12", "L13", "L14"}));
}

TEST(ConfigFile, FourthLineBecomesTheLoggingSwitch) {
  struct Case {
    std::string line4;
    std::string loaded;
  };
  const std::vector<Case> cases = {
      {"LOG", "Y"}, {"log", "Y"}, {"lOg", "Y"}, {"NOLOG", "N"}, {"Y", "N"}, {"yes", "N"}, {"", "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line 4: \"" + c.line4 + "\"");
    CurrentTempFolder dir;
    Session session;
    WriteFileBytes("BRIMVALE.CFG", FourteenLines(c.line4, "L7"));
    DoorConfig cfg = Loaded();
    EXPECT_EQ(cfg[4], c.loaded);
    session.SaveConfig(cfg);
    const std::string expected_line = c.loaded == "Y" ? "LOG" : "NOLOG";
    EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), FourteenLines(expected_line, "L7"));
  }
}

TEST(ConfigFile, SavingTurnsOnlyCapitalYIntoLog) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Y", "LOG"}, {"y", "NOLOG"}, {"N", "NOLOG"}, {"", "NOLOG"}, {" Y ", "LOG"}, {"LOG", "NOLOG"}};
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE("setting 4: \"" + in + "\"");
    CurrentTempFolder dir;
    Session session;
    DoorConfig cfg;
    cfg[4] = in;
    session.SaveConfig(cfg);
    EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), CrLfLines({"", "", "", out, "", "", "", "", "", "", "", "", "", ""}));
  }
}

TEST(ConfigFile, ShortAndLongFiles) {
  CurrentTempFolder dir;
  Session session;
  // Ten lines: settings 11 to 14 come up empty.
  std::string ten;
  for (int n = 1; n <= 10; ++n) ten += Numbered(n) + "\r\n";
  WriteFileBytes("BRIMVALE.CFG", ten);
  DoorConfig cfg = Loaded();
  EXPECT_EQ(cfg[10], "L10");
  for (int n = 11; n <= 14; ++n) EXPECT_EQ(cfg[n], "") << n;

  // Twenty lines: 15 to 20 are never read and are gone after a save.
  std::string twenty;
  for (int n = 1; n <= 20; ++n) twenty += Numbered(n) + "\r\n";
  WriteFileBytes("BRIMVALE.CFG", twenty);
  cfg = Loaded();
  EXPECT_EQ(cfg[14], "L14");
  session.SaveConfig(cfg);
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), FourteenLines("NOLOG", "L7"));

  // A last line without its line end, and an end-of-file mark after the last line end.
  WriteFileBytes("BRIMVALE.CFG", "A\r\nB\x1a");
  cfg = Loaded();
  EXPECT_EQ(cfg[1], "A");
  EXPECT_EQ(cfg[2], "B");
  EXPECT_EQ(cfg[3], "");
}

TEST(ConfigFile, BlanksInsideStayAndBlanksAroundGoAtTheSave) {
  CurrentTempFolder dir;
  Session session;
  std::string bytes = "  Big  Board  \r\n" + std::string("\0x\0", 3) + "\r\n";
  for (int n = 3; n <= 14; ++n) bytes += "\r\n";
  WriteFileBytes("BRIMVALE.CFG", bytes);
  DoorConfig cfg = Loaded();
  EXPECT_EQ(cfg[1], "  Big  Board  ");  // as read, blanks and all
  EXPECT_EQ(cfg[2], std::string("\0x\0", 3));
  cfg[9] = "   ";
  session.SaveConfig(cfg);
  EXPECT_EQ(cfg[1], "Big  Board");
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"),
            CrLfLines({"Big  Board", "x", "", "NOLOG", "", "", "", "", "", "", "", "", "", ""}));
}

// A line of 80 or more characters keeps its first 80 and the rest of it is skipped, so the
// settings after it stay on their own lines.
TEST(ConfigFile, OverLongLineDoesNotShiftTheSettings) {
  const std::vector<std::size_t> lengths = {79, 80, 81, 159, 160, 161, 250};
  for (std::size_t len : lengths) {
    SCOPED_TRACE("line 1 of " + std::to_string(len) + " characters");
    CurrentTempFolder dir;
    Session session;
    std::string line1;
    for (std::size_t i = 0; i < len; ++i) line1 += static_cast<char>('a' + i % 26);
    std::string bytes = line1 + "\r\n";
    for (int n = 2; n <= 14; ++n) bytes += Numbered(n) + "\r\n";
    WriteFileBytes("BRIMVALE.CFG", bytes);
    DoorConfig cfg = Loaded();
    EXPECT_EQ(cfg[1], line1.substr(0, 80));
    for (int n = 2; n <= 14; ++n)
      if (n != 4) {
        EXPECT_EQ(cfg[n], Numbered(n)) << n;
      }
  }

  // The same in the middle of the file and as the file's last line without a line end.
  CurrentTempFolder dir;
  Session session;
  WriteFileBytes("BRIMVALE.CFG", "one\r\n" + std::string(120, 'x') + "\r\nthree\r\n\r\n\r\n\r\nLOG\r\n");
  DoorConfig cfg = Loaded();
  // LOG is still the seventh line, so the file is an older one and its lines move.
  EXPECT_EQ(cfg[1], "three");
  EXPECT_EQ(cfg[3], std::string(80, 'x'));
  EXPECT_EQ(cfg[4], "Y");
  WriteFileBytes("BRIMVALE.CFG", "one\r\n" + std::string(100, 'y'));
  cfg = Loaded();
  EXPECT_EQ(cfg[2], std::string(80, 'y'));
  EXPECT_EQ(cfg[3], "");
}

TEST(ConfigFile, SaveKeepsTheOldFilesPermissionsAndLoadsBack) {
  CurrentTempFolder dir;
  Session session;
  WriteFileBytes("BRIMVALE.CFG", "old\r\n");
  ASSERT_EQ(chmod("BRIMVALE.CFG", 0640), 0);
  DoorConfig cfg;
  for (int n = 1; n <= 14; ++n) cfg[n] = "value " + std::to_string(n);
  cfg[4] = "Y";
  DoorConfig saved = cfg;
  session.SaveConfig(saved);
  struct stat st {};
  ASSERT_EQ(stat("BRIMVALE.CFG", &st), 0);
#ifndef _WIN32  // Windows files carry no permission bits beyond the read-only attribute
  EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
  const DoorConfig back = Loaded();
  EXPECT_EQ(Settings(back), Settings(cfg));
  // Nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

// Files written with Unix or old Mac tools: a line ends at CR LF, LF alone or CR alone, and
// the save writes CR LF.
TEST(ConfigFile, LinesEndAtCrLfLfOrCr) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<std::string> lines = {"Big Board", "Sysop", "Y", "LOG", "Wildcat", "DOOR.SYS", "SCORES.TXT",
                                          "COLOR.", "Welcome", "WCNODEID", "NODES\\", "5", "30", "7"};
  auto joined = [&](auto end_of) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + end_of(i);
    return out;
  };
  const Case cases[] = {
      {"CR LF", joined([](std::size_t) { return std::string("\r\n"); })},
      {"LF", joined([](std::size_t) { return std::string("\n"); })},
      {"CR", joined([](std::size_t) { return std::string("\r"); })},
      {"mixed", joined([](std::size_t i) { return std::string(i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r" : "\r\n"); })},
      {"LF, no final line end", joined([](std::size_t i) { return std::string(i == 13 ? "" : "\n"); })},
      {"LF and an end-of-file mark", joined([](std::size_t) { return std::string("\n"); }) + "\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentTempFolder dir;
    Session session;
    WriteFileBytes("BRIMVALE.CFG", c.bytes);
    DoorConfig cfg = Loaded();
    for (int n = 1; n <= 14; ++n) EXPECT_EQ(cfg[n], n == 4 ? "Y" : lines[static_cast<std::size_t>(n - 1)]) << n;
    session.SaveConfig(cfg);
    EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"),
              CrLfLines({"Big Board", "Sysop", "Y", "LOG", "Wildcat", "DOOR.SYS", "SCORES.TXT", "COLOR.", "Welcome",
                         "WCNODEID", "NODES\\", "5", "30", "7"}));
  }
  // An older file with Unix line ends is still recognised by its seventh line.
  CurrentTempFolder dir;
  Session session;
  WriteFileBytes("BRIMVALE.CFG", "o1\no2\no3\no4\no5\no6\nnolog\no8\n");
  DoorConfig cfg = Loaded();
  EXPECT_EQ(cfg[1], "o3");
  EXPECT_EQ(cfg[6], "o5");
  EXPECT_EQ(cfg[7], "o8");
}

// A huge file (2 GiB, sparse: NUL bytes after its first line) loads its first line, and the
// load stops after a bounded amount instead of reading it all through.
TEST(ConfigFile, HugeFileLoadsItsFirstLinesAndNoMore) {
  CurrentTempFolder dir;
  Session session;
  WriteFileBytes("BRIMVALE.CFG", "Big Board\r\nSysop\r\n");
  std::error_code ec;
  fs::resize_file("BRIMVALE.CFG", std::uintmax_t{2} << 30, ec);
  if (ec) GTEST_SKIP() << "no sparse 2 GiB file here: " << ec.message();
  DoorConfig cfg = Loaded();
  EXPECT_EQ(cfg[1], "Big Board");
  EXPECT_EQ(cfg[2], "Sysop");
  EXPECT_EQ(cfg[3], std::string(80, '\0'));
  for (int n = 5; n <= 14; ++n) EXPECT_EQ(cfg[n], "") << n;
}

// A file without write permission still shows its settings (it is read, not opened for
// writing); a link that leads nowhere is no file. (Unreadable files: setup/tests/faults_test.cpp.)
TEST(ConfigFile, ReadOnlyFileLoadsItsSettings) {
  CurrentTempFolder dir;
  Session session;
  WriteFileBytes("BRIMVALE.CFG", "Big Board\r\n", 0444);
  DoorConfig cfg;
  std::string problem = "old";
  EXPECT_TRUE(session.LoadConfig(cfg, problem));
  EXPECT_EQ(cfg[1], "Big Board");
  EXPECT_EQ(problem, "");
#ifndef _WIN32  // wine makes no symbolic links
  fs::remove("BRIMVALE.CFG");
  fs::create_directory("real");
  fs::create_symlink("real/BRIMVALE.CFG", "BRIMVALE.CFG");  // leads nowhere: no file
  EXPECT_FALSE(session.LoadConfig(cfg, problem));
  EXPECT_EQ(problem, "");
#endif
}

// What the save writes of a setting loads back as the same text.
TEST(ConfigFile, StoredFormLoadsBackAsItself) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  Big  Board  ", "Big  Board"},
      {std::string("\0x\0", 3), "x"},
      {"A\x1A", "A"},
      {"A\x1A\x1A", "A"},
      {std::string("A\x1A\0 ", 4), "A"},
      {"A \x1A", "A"},
      {"\x1A", ""},
      {"\x1A" "A", "\x1A" "A"},
      {"A\x1A" "B", "A\x1A" "B"},
  };
  for (const auto& [setting, stored] : cases) {
    SCOPED_TRACE(setting);
    EXPECT_EQ(config::StoredForm(setting), stored);
    CurrentTempFolder dir;
    Session session;
    DoorConfig cfg;
    cfg[9] = setting;
    session.SaveConfig(cfg);
    DoorConfig back = Loaded();
    EXPECT_EQ(back[9], stored);
  }
}

TEST(ConfigFile, SettingSevenOfLogOrNologWouldMakeAnOlderFile) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"LOG", true},   {"nolog", true},  {"  Log  ", true},         {std::string("LOG\0", 4), true},
      {"LOG\x1A", true}, {"LOGS", false}, {"LO G", false},          {"", false},
      {"NO LOG", false}, {"SCORES.TXT", false},
  };
  for (const auto& [setting, older] : cases) {
    SCOPED_TRACE(setting);
    DoorConfig cfg;
    cfg[7] = setting;
    EXPECT_EQ(config::SavesAsOlderLayout(cfg), older);
    if (!older) continue;
    // Saved all the same (the editor never does), the next load moves the settings about.
    CurrentTempFolder dir;
    Session session;
    cfg[1] = "Big Board";
    session.SaveConfig(cfg);
    EXPECT_NE(Loaded()[1], "Big Board");
  }
}

// A save that cannot replace the file ends the program with one line on standard error and
// leaves what was there.
TEST(ConfigFile, FailedSaveEndsTheProgramAndKeepsWhatWasThere) {
  CurrentTempFolder dir;
  Session session;
  fs::create_directory("BRIMVALE.CFG");
  WriteFileBytes("BRIMVALE.CFG/inside", "old");
  DoorConfig cfg;
  cfg[1] = "new";
  session.SaveConfig(cfg);
  const Outcome out = OutcomeOf(session.LastStop());
  ASSERT_TRUE(out.ended);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.message.rfind("bh_setup: configuration not saved: ", 0), 0u) << out.message;
  EXPECT_NE(out.message.find("BRIMVALE.CFG"), std::string::npos) << out.message;
  EXPECT_EQ(out.message.find('\n'), std::string::npos);
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG/inside"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1)
      << "a temporary file was left behind";
}

}  // namespace
