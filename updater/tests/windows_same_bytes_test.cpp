// trophix.exe (the windows preset's build) under wine against trophix, byte for byte: each
// case lays out the same game folder twice, runs trophix in one copy and trophix.exe in
// the other, and compares the output, the exit status and every file. The cases are those
// of run_test.cpp that do not depend on POSIX alone (owners, modes, symlinks, /dev/full):
// every game table row, every layout with short, empty and long old files, the score texts
// of score_test.cpp in both score kinds, the refusals (with their exit statuses), the folder
// scan and a killed run's leftovers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "driver.h"
#include "testing/support.h"
#include "testing/windows_programs.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

// Every entry with its contents.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    all[name] = entry.is_regular_file() ? test_support::ReadFileBytes(entry.path()).value_or("?") : "folder";
  }
  return all;
}

std::string Pattern(std::size_t size, int seed = 3) {
  std::string b(size, '\0');
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) % 251);
  return b;
}

// A game folder: names and contents ("/" makes a folder).
using Files = std::vector<std::pair<std::string, std::string>>;

class SameBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    exe_ = test_support::WineCommand(test_support::WindowsBuild() / "trophix.exe", why);
    if (exe_.empty()) GTEST_SKIP() << why;
  }

  static void Lay(const fs::path& folder, const Files& files) {
    for (const auto& [name, contents] : files) {
      if (contents == "/")
        fs::create_directory(folder / name);
      else
        test_support::WriteFileBytes(folder / name, contents);
    }
  }

  // One case: both programs on copies of `files`, with `args`, then `again` more runs each
  // (the next run finds the backup). Everything must be the same.
  void Compare(const std::string& what, const Files& files, const std::vector<std::string>& args, int again = 0) {
    SCOPED_TRACE(what);
    test_support::TempFolder linux_dir{"same_bytes_linux"}, windows_dir{"same_bytes_windows"};
    Lay(linux_dir.path(), files);
    Lay(windows_dir.path(), files);
    std::vector<std::string> linux_argv = {TROPHIX_PATH};
    std::vector<std::string> windows_argv = exe_;
    linux_argv.insert(linux_argv.end(), args.begin(), args.end());
    windows_argv.insert(windows_argv.end(), args.begin(), args.end());
    for (int run = 0; run <= again; ++run) {
      const test_support::CapturedRun a = test_support::RunCaptured(linux_argv, linux_dir.path());
      const test_support::CapturedRun b = test_support::RunUnderWine(windows_argv, windows_dir.path());
      EXPECT_EQ(b.out, a.out) << "run " << run;
      EXPECT_EQ(b.status, a.status) << "run " << run;
      EXPECT_EQ(Snapshot(windows_dir.path()), Snapshot(linux_dir.path())) << "run " << run;
      EXPECT_NE(a.out.find("\r\n"), std::string::npos);  // there was output at all
    }
  }

  std::vector<std::string> exe_;
};

TEST_F(SameBytes, EveryGameRowWithShortEmptyAndLongOldFiles) {
  for (const GameTableEntry& row : GameTable()) {
    const std::string file(row.file_name);
    for (std::size_t size : {std::size_t{0}, std::size_t{41}, std::size_t{90}, std::size_t{1400}})
      Compare(file + " of " + std::to_string(size) + " bytes", {{file, Pattern(size)}},
              {"  Monthly  Champ , 12.5, All Timer, -7"});
    // Odd bytes between the fields come from the old record.
    Compare(file + " of 0xAB bytes", {{file, std::string(1400, '\xAB')}}, {"a,1,b,2"});
  }
}

TEST_F(SameBytes, ScoreTextsInBothScoreKinds) {
  // The texts of score_test.cpp's table, as monthly and as all-time score; SNARLER.CHP
  // stores whole scores, RIDDLE.CHP scaled ones. Those that do not fit are refused.
  const char* const scores[] = {
      "12.5", "13.5", "0.05", "0.01", "1", "-7", "+8", "1 500", "2E3", "2E+3", "2E-3", "2e3", "3D2", "3d-1",
      "2E", "abc", "", "-", ".", "E5", ".5", "1.5.3", "7x9", "0.5", "1.5", "2.5", "-2.5", "0.00025",
      "000000000000000007", "0000000000000000007", "0000000000000000007.5", "0000000000000000019E-1",
      "0.000000000000000009E18", "0000000000000012.509", "1E-999", "2147483647", "2147483648",
      "-2147483648", "-2147483648.5", "2147483647.5", "922337203685477", "922337203685477.5807",
      "-922337203685477.5808", "1E30", "1E999", "-1E999", "1E99999999999999999999",
  };
  for (const char* game : {"SNARLER.CHP", "RIDDLE.CHP"}) {
    for (const char* score : scores) {
      Compare(std::string(game) + " monthly score \"" + score + "\"", {{game, Pattern(90)}},
              {std::string("Sam Spade, ") + score + ", Ada, 98765"});
      Compare(std::string(game) + " all-time score \"" + score + "\"", {{game, Pattern(90)}},
              {std::string("Sam Spade, 1, Ada,") + score});
    }
  }
}

TEST_F(SameBytes, RefusalsAndTheFolderScan) {
  const std::string riddle = Pattern(90);
  Compare("no champion file, no tail", {}, {});
  Compare("no champion file, good tail", {{"README.TXT", "x"}}, {"a, 1, b, 2"});
  Compare("a folder named like a champion file", {{"RIDDLE.CHP", "/"}}, {"a, 1, b, 2"});
  Compare("empty tail", {{"RIDDLE.CHP", riddle}}, {});
  Compare("blank tail", {{"RIDDLE.CHP", riddle}}, {" \t "});
  Compare("two commas", {{"RIDDLE.CHP", riddle}}, {"a, 1, b"});
  Compare("four commas", {{"RIDDLE.CHP", riddle}}, {"Smith, Bob, 1, c, 2"});
  Compare("backup present", {{"RIDDLE.CHP", riddle}, {"RIDDLE.OLD", "old"}}, {"a, 1, b, 2"});
  Compare("backup present in lower case", {{"RIDDLE.CHP", riddle}, {"riddle.old", "old"}}, {"a, 1, b, 2"});
  Compare("game not in the table", {{"FOO.CHP", riddle}}, {"a, 1, b, 2"});
  Compare("first champion file in byte order",
          {{"snarler.chp", Pattern(82)}, {"Zz.CHP", "zz"}, {"RIDDLE.CHP", riddle}, {"AAA.CHP", "/"}},
          {"a, 1, b, 2"});
  Compare("lower case names, then the backup found on the next run",
          {{"snarler.chp", Pattern(82)}, {"ketch.chp", Pattern(5)}}, {"a,", "1,", "b,", "2"}, 1);
  Compare("the tail joined from arguments", {{"PALEHARB.CHP", riddle}}, {"Bob", "Smith,", "12,", "Al", "Jones,", "5"});
  Compare("blanks and a tab in the arguments", {{"PALEHARB.CHP", riddle}}, {"  \t Bob  ,", "1,Al ,2"});
  Compare("empty all-time name", {{"PALEHARB.CHP", riddle}}, {"Bob,1,,2"});
  Compare("four empty texts", {{"PALEHARB.CHP", riddle}}, {",,,"});
  // A killed run's temporary file goes with the next update; a name merely like it stays.
  Compare("a killed run's temporary file",
          {{"RIDDLE.CHP", riddle}, {"TROPHIX-5.TMP", "half"}, {"TROPHIX-5.TMP.KEEP", "kept"}, {"TROPHIX-6.TMP", "/"}},
          {"a, 1, b, 2"});
}

// --help and --version (their lines end in LF alone, as the texts are written). The help's
// last line points a Windows sysop to the zip's documentation, not to a manual page.
TEST_F(SameBytes, HelpAndVersion) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    test_support::TempFolder dir{"same_bytes_help"};
    std::vector<std::string> windows_argv = exe_;
    windows_argv.push_back(option);
    const test_support::CapturedRun a = test_support::RunCaptured({TROPHIX_PATH, option}, dir.path());
    const test_support::CapturedRun b = test_support::RunUnderWine(windows_argv, dir.path());
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, a.status);
    std::string expected = a.out;
    const std::string manual_page = "See trophix(1).\n";
    if (std::string_view(option) == "--help") {
      ASSERT_TRUE(expected.ends_with(manual_page)) << expected;
      expected.replace(expected.size() - manual_page.size(), manual_page.size(),
                       "See docs\\trophix.txt and docs\\windows.html beside trophix.exe.\n");
    }
    EXPECT_EQ(b.out, expected);
    EXPECT_TRUE(a.out.rfind("trophix", 0) == 0 || a.out.rfind("Usage: trophix", 0) == 0) << a.out;
  }
}

}  // namespace
}  // namespace updater
