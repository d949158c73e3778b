// The settings without a screen: BRIMVALE.CFG's bytes read as bh_setup loads them, and the
// setup screen's rules applied to given values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "script/settings.h"
#include "testing/support.h"

namespace {

using script::ApplySettings;
using script::GivenSetting;
using script::GivenSettings;

std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// Fourteen lines "L1" to "L14" with some of them replaced.
std::vector<std::string> Fourteen(std::vector<std::pair<int, std::string>> replaced = {}) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 14; ++n) lines.push_back("L" + std::to_string(n));
  for (auto& [n, text] : replaced) lines[static_cast<std::size_t>(n - 1)] = text;
  return lines;
}

// The export reads the file as the setup screen's loader does: the same settings for every
// shape of file, however odd.
TEST(Settings, BytesAreReadAsTheSetupScreenLoadsThem) {
  const std::string long_line(200, 'x');
  const std::vector<std::pair<std::string, bool>> shapes = {
      {Lines(Fourteen()), false},
      {Lines(Fourteen(), "\n"), false},
      {Lines(Fourteen(), "\r"), false},
      {"A\r\nB\nC\rD\n\rE\r\r\nF", false},
      {Lines(Fourteen({{4, "log"}})), false},
      {Lines(Fourteen({{7, "LOG"}})), true},
      {Lines(Fourteen({{7, "nolog"}, {4, "X"}})), true},
      {Lines(Fourteen({{2, long_line}, {3, std::string(79, 'y') + "\r"}})), false},
      {Lines(Fourteen({{1, std::string(80, 'z')}, {5, std::string(81, 'w')}})), false},
      {Lines(Fourteen({{3, "  padded\x1A\x1A"}, {9, "\x1A"}, {10, std::string("\0x\0", 3)}})), false},
      {Lines(Fourteen()) + "extra line\r\nmore\r\n", false},
      {"only\r\nthree\r\nlines", false},
      {"", false},
      {std::string(100000, 'q'), false},
      {long_line + "\r" + long_line + "\n" + long_line, false},
  };
  for (const auto& [bytes, older] : shapes) {
    test_support::CurrentTempFolder folder;
    test_support::WriteFileBytes(folder / "BRIMVALE.CFG", bytes);
    services::FileServices files;
    config::DoorConfig loaded;
    ASSERT_TRUE(config::LoadConfig(files, loaded));
    const script::LoadedSettings mine = script::SettingsOfBytes(bytes);
    for (int n = 1; n <= 14; ++n)
      EXPECT_EQ(mine.values[n], n == 4 ? loaded[n] : config::StoredForm(loaded[n]))
          << "setting " << n << " of " << bytes.substr(0, 60);
    EXPECT_EQ(mine.older_layout, older) << bytes.substr(0, 60);
  }
}

TEST(Settings, SavedBytesAreTheSetupScreensSave) {
  config::DoorConfig cfg;
  for (int n = 1; n <= 14; ++n) cfg[n] = " S" + std::to_string(n) + " \x1A";
  cfg[4] = "Y";
  config::DoorConfig screen = cfg;
  test_support::CurrentTempFolder folder;
  services::FileServices files;
  ASSERT_TRUE(config::WriteConfigFile(files, screen));
  EXPECT_EQ(test_support::ReadFileBytes(folder / "BRIMVALE.CFG"), script::SavedBytes(cfg));
}

TEST(Settings, KeysNameSettingsByNumberNameOrBoth) {
  EXPECT_EQ(script::SettingKey(5), "board-software");
  EXPECT_EQ(script::SettingKey(14), "purge-idle-days");
  const std::pair<std::string, int> cases[] = {
      {"5", 5},  {"board-software", 5}, {"5 board-software", 5}, {"05", 5}, {"14  purge-idle-days", 14},
      {"0", 0},  {"15", 0},             {"6 board-software", 0}, {"5board-software", 0}, {"board", 0},
      {"", 0},   {"100", 0},
  };
  for (const auto& [key, n] : cases) EXPECT_EQ(script::SettingOfKey(key), n) << key;
}

GivenSettings Given(std::vector<std::pair<int, std::string>> values) {
  GivenSettings given;
  for (auto& [n, v] : values) given[static_cast<std::size_t>(n - 1)] = GivenSetting{v, 10 + n};
  return given;
}

// Each case: given values on a new configuration, the settings that come out (n, value), or
// the setting whose rule is broken and a part of the message.
TEST(Settings, GivenValuesMeetTheSetupScreensRules) {
  struct Case {
    std::vector<std::pair<int, std::string>> given;
    std::vector<std::pair<int, std::string>> result;
    int broken = 0;
    std::string message = "";
  };
  const Case cases[] = {
      {{{5, "3"}}, {{5, "PCBoard"}, {6, "DOOR.SYS"}, {10, "PCBNODE"}}},
      {{{5, "1 7"}}, {{5, "Powerboard"}, {6, "DOOR.SYS"}, {10, ""}}},  // blanks between digits
      {{{5, "PCBoard"}}, {{5, "PCBoard"}, {6, "DOOR.SYS"}, {10, "PCBNODE"}}},  // a board's name too
      {{{5, "Wildcat"}}, {{6, "DOOR.SYS"}, {10, "WCNODEID"}}},
      {{{5, "2"}}, {{5, "Wildcat"}, {6, "CALLINFO.BBS"}}},
      {{{5, "3"}, {6, "CHAIN.TXT"}, {10, ""}}, {{5, "PCBoard"}, {6, "CHAIN.TXT"}, {10, ""}}},  // given wins
      {{{5, "pcboard"}}, {{5, "pcboard"}, {6, ""}}},  // not a board's spelling: kept as typed
      {{{5, "My Own BBS"}}, {{5, "My Own BBS"}}},
      {{{6, "4"}}, {{6, "DORINFO1.DEF"}}},
      {{{6, "door.sys"}}, {{6, "DOOR.SYS"}}},
      {{{7, "brimvale.bul"}}, {{7, "BRIMVALE.BUL"}, {8, "BRIMVALE."}}},
      {{{7, "BRIMVALE.BUL"}, {8, ""}}, {{8, ""}}},
      {{{7, "SCORES"}}, {{8, ""}}},
      {{{11, " nodes\\doorinfo.dat "}}, {{11, "NODES\\"}}},
      {{{11, "nodes"}}, {{11, "NODES\\"}}},
      {{{4, "y"}}, {{4, "Y"}}},
      {{{4, ""}}, {{4, "N"}}},
      {{{12, "25"}, {13, "-5"}, {14, "1E"}}, {{12, "25"}, {13, "-5"}, {14, "1E"}}},
      {{{1, "  padded  "}}, {{1, "padded"}}},
      {{{5, "19"}}, {}, 5, "board number 19 is not 1 to 18"},
      {{{5, "0"}}, {}, 5, "board number 0"},
      {{{6, "7"}}, {}, 6, "drop file number 7 is not 1 to 5"},
      {{{7, "nolog"}}, {}, 7, "LOG or NOLOG would make"},
      {{{7, " LOG "}}, {}, 7, "LOG or NOLOG would make"},
      {{{12, "100"}}, {}, 12, "3 characters, more than the field's 2"},
      {{{12, "1x"}}, {}, 12, "not a number"},
      {{{4, "X"}}, {}, 4, "not Y or N"},
      {{{1, std::string(41, 'a')}}, {}, 1, "the field's 40"},
      {{{9, "bell\x07"}}, {}, 9, "cannot type"},
      {{{11, std::string(41, 'N')}}, {}, 11, "the field's 40"},
  };
  config::DoorConfig empty;
  empty[4] = "N";
  for (const Case& c : cases) {
    const script::SettingsOutcome out = ApplySettings(empty, Given(c.given), false);
    SCOPED_TRACE(c.given.front().second);
    if (c.broken) {
      ASSERT_EQ(out.problems.size(), 1u);
      EXPECT_EQ(out.problems[0].setting, c.broken);
      EXPECT_EQ(out.problems[0].line, 10 + c.broken);
      EXPECT_NE(out.problems[0].text.find(c.message), std::string::npos) << out.problems[0].text;
      continue;
    }
    EXPECT_TRUE(out.problems.empty()) << out.problems.front().text;
    for (const auto& [n, value] : c.result) EXPECT_EQ(out.values[n], value) << "setting " << n;
  }
}

// A value that is the base's stays as it is, even where the rules would change or refuse
// it: a setting never entered on the screen is saved whole.
TEST(Settings, UnchangedValuesStayAsTheyAre) {
  config::DoorConfig base;
  base[5] = "3";
  base[6] = "door.sys";
  base[1] = std::string(60, 'L');
  base[4] = "N";
  const GivenSettings same = Given({{5, "3"}, {6, "door.sys"}, {1, std::string(60, 'L')}});
  const script::SettingsOutcome kept = ApplySettings(base, same, true);
  EXPECT_TRUE(kept.problems.empty());
  EXPECT_FALSE(kept.AnyChanged());
  EXPECT_EQ(kept.values[5], "3");
  const script::SettingsOutcome typed = ApplySettings(base, same, false);
  EXPECT_EQ(typed.problems.size(), 1u);  // setting 1 is too long when typed
  EXPECT_EQ(typed.values[5], "PCBoard");
  EXPECT_EQ(typed.values[6], "DOOR.SYS");  // given, typed in capitals: the picker does not fill it
}

TEST(Settings, RulesBrokenByLoadedValuesAreNamed) {
  EXPECT_EQ(script::SettingRuleBroken(5, "PCBoard"), "");
  EXPECT_NE(script::SettingRuleBroken(5, "3").find("turns it into PCBoard"), std::string::npos);
  EXPECT_NE(script::SettingRuleBroken(6, "door.sys").find("\"DOOR.SYS\""), std::string::npos);
  EXPECT_NE(script::SettingRuleBroken(11, "NODES").find("\"NODES\\\\\""), std::string::npos);
  EXPECT_NE(script::SettingRuleBroken(12, "ab").find("not a number"), std::string::npos);
}

}  // namespace
