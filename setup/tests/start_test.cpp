// How bh_setup starts: its arguments (looked at before the terminal is touched), where it
// finds its screen library, and what a help redraw costs in a big game folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "testing/pty_terminal.h"
#include "testing/support.h"

namespace {

using namespace test_support;
using setup_testing::ExitResult;
using setup_testing::PtyTerminal;

const std::string kBhSetup = std::string(BRIMVALE_BINARY_DIR) + "/bh_setup";
const std::string kLibrary = std::string(BRIMVALE_BINARY_DIR) + "/BRIMVALE.SLB";
const std::string kMissing = "BRIMVALE.SLB file does not exist and is needed to run.";

bool Start(PtyTerminal& t, const std::vector<std::string>& argv, const fs::path& cwd,
           const std::vector<std::string>& env, int rows = 25) {
  std::string error;
  const bool ok = t.Start({.argv = argv, .term = "xterm-256color", .cwd = cwd.string(), .rows = rows, .env = env}, error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

// Everything bh_setup writes for an argument goes to the terminal as it stands: had it taken
// the terminal first, its set-up sequences (ESC ...) would be there too.
TEST(StartUp, ArgumentsAreLookedAtBeforeTheTerminal) {
  TempFolder dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string output;  // the whole output, or its start for the help
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: bh_setup\r\nThe setup editor of the door game Brimvale Hoard."},
      {{"--version"}, 0, "bh_setup (brimvale-tools) " BRIMVALE_VERSION "\r\n"},
      {{"--bogus"}, 2, "Usage: bh_setup [--help | --version]\r\n"},
      {{"--help", "extra"}, 2, "Usage: bh_setup [--help | --version]\r\n"},
      {{""}, 2, "Usage: bh_setup [--help | --version]\r\n"},
      {{"-h"}, 2, "Usage: bh_setup [--help | --version]\r\n"},
  };
  for (const Case& c : cases) {
    const bool help = c.args == std::vector<std::string>{"--help"};
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    std::vector<std::string> argv{kBhSetup};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    PtyTerminal t;
    ASSERT_TRUE(Start(t, argv, dir.path(), {}));
    const ExitResult r = t.WaitExit();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, c.status);
    if (help) {
      EXPECT_EQ(t.Output().rfind(c.output, 0), 0u) << t.Output();
      EXPECT_NE(t.Output().find("BRIMVALE_DATA_DIR"), std::string::npos) << t.Output();
    } else {
      EXPECT_EQ(t.Output(), c.output);
    }
    EXPECT_EQ(t.Output().find('\x1b'), std::string::npos);
  }
  // A help that cannot be written is no success.
  const int status = std::system((kBhSetup + " --help >/dev/full 2>/dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// A game folder without a library uses the installed one (here the data folder named by
// BRIMVALE_DATA_DIR, read-only as a package leaves it) and writes nothing but what the
// sysop saves.
TEST(StartUp, InstalledLibraryWhenTheGameFolderHasNone) {
  TempFolder game{"game"};
  TempFolder data{"data"};
  fs::copy_file(kLibrary, data / "BRIMVALE.SLB");
  fs::permissions(data / "BRIMVALE.SLB", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  PtyTerminal t;
  ASSERT_TRUE(Start(t, {kBhSetup}, game.path(), {"BRIMVALE_DATA_DIR=" + data.path().string()}));
  ASSERT_TRUE(t.WaitForText(2, 5, "Board name")) << t.ScreenText();
  ASSERT_TRUE(t.WaitFor([&] { return t.Cursor().row == 2 && t.Cursor().col == 28; }, 8000)) << t.ScreenText();
  t.SendKey("Escape");
  ASSERT_TRUE(t.WaitForText(18, 5, "Leave setup?")) << t.ScreenText();
  t.SendBytes("N");
  const ExitResult r = t.WaitExit();
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(fs::is_empty(game.path()));
}

// Neither the game folder nor the data folder has one: the message of old on row 1, and a
// line naming both folders.
TEST(StartUp, NoLibraryAnywhereSaysWhereItLooked) {
  TempFolder game{"game"};
  TempFolder data{"data"};
  PtyTerminal t;
  ASSERT_TRUE(Start(t, {kBhSetup}, game.path(), {"BRIMVALE_DATA_DIR=" + data.path().string()}, 30));
  const ExitResult r = t.WaitExit();
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(t.Text(1, 1, static_cast<int>(kMissing.size())), kMissing) << t.ScreenText();
  const std::string line = "bh_setup: BRIMVALE.SLB not found in the current folder (" +
                           fs::canonical(game.path()).string() + ") or in " + data.path().string() + "\r\n";
  EXPECT_NE(t.Output().find(line), std::string::npos) << t.Output();
}

// The library's name is found once: with a mixed-case Brimvale.Slb in a folder of 10,000
// files (a spelling only a listing finds), moving to the next setting (a help redraw) lists
// no folder.
TEST(StartUp, HelpRedrawListsNoFolder) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
  TempFolder game{"big_game"};
  TempFolder data{"data"};
  fs::copy_file(kLibrary, game / "Brimvale.Slb");
  WriteFileBytes(game / "BRIMVALE.CFG", CrLfLines({"Board", "", "", "LOG", "", "", "", "", "", "", "", "", "", ""}));
  for (int i = 0; i < 10000; ++i) {
    const std::string name = (game / ("FILE" + std::to_string(i) + ".DAT")).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  const fs::path trace = data / "trace";
  PtyTerminal t;
  ASSERT_TRUE(Start(t,
                    {"/usr/bin/env", "strace", "-f", "-qq", "-e", "trace=getdents64", "-e", "signal=none", "-o",
                     trace.string(), kBhSetup},
                    game.path(), {"BRIMVALE_DATA_DIR=" + data.path().string()}));
  // strace writes each call as it returns: the count at a moment is the calls made so far.
  const auto listings = [&] {
    std::ifstream in(trace);
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find("getdents64(") != std::string::npos;
    return count;
  };
  ASSERT_TRUE(t.WaitFor([&] { return t.Cursor().row == 2 && t.Cursor().col == 28; }, 10000)) << t.ScreenText();
  t.WaitQuiet(200);
  const int at_start = listings();
  EXPECT_GT(at_start, 0);  // the start-up lookup did list it: the trace sees listings
  for (int row = 3; row <= 5; ++row) {
    t.SendKey("Down");
    ASSERT_TRUE(t.WaitFor([&] { return t.Cursor().row == row; })) << t.ScreenText();
  }
  t.WaitQuiet(200);
  EXPECT_EQ(listings(), at_start);
  t.SendKey("Escape");
  ASSERT_TRUE(t.WaitForText(18, 5, "Leave setup?")) << t.ScreenText();
  t.SendBytes("N");
  EXPECT_TRUE(t.WaitExit(10000).exited);
  EXPECT_EQ(listings(), at_start);
}

}  // namespace
