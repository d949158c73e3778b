// bh_setup's commands for scripts as a script meets them: the real program, its output,
// its exit statuses, files that are no export, a game held by another bh_setup, and the
// provisioning example of the documentation.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "services/game_lock.h"
#include "testing/support.h"

namespace {

namespace fs = std::filesystem;
using test_support::CurrentTempFolder;
using test_support::ReadFileBytes;
using test_support::TempFolder;
using test_support::WriteFileBytes;

// The build folder serves three purposes: it holds bh_setup, it is passed as BRIMVALE_DATA_DIR,
// and it is put first on PATH for the provisioning script.
const std::string kBinary = BRIMVALE_BINARY_DIR;
const std::string kBhSetup = kBinary + "/bh_setup";

// status stays -1 when the shell did not exit normally, for example when it was killed by a
// signal.
struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// bh_setup with `args` (shell words) in `folder`, its standard input from `input`.
Ran BhSetup(const fs::path& folder, const std::string& args, const std::string& input = "/dev/null") {
  TempFolder scratch("run");
  // cd comes first so that relative names such as setup.ini resolve in the game folder. `args`
  // goes in unquoted so that the shell splits it into words. Standard output and standard error go
  // to separate files so that each can be compared whole.
  const std::string command = "cd '" + folder.string() + "' && BRIMVALE_DATA_DIR='" + kBinary + "' '" + kBhSetup +
                              "' " + args + " <" + input + " >'" + (scratch / "out").string() + "' 2>'" +
                              (scratch / "err").string() + "'";
  Ran r;
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, and WEXITSTATUS takes the exit code out of it.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // A stream file that cannot be read counts as empty.
  r.out = ReadFileBytes(scratch / "out").value_or("");
  r.err = ReadFileBytes(scratch / "err").value_or("");
  return r;
}

// Sets settings 5 and 11 by number and gives nodes 1 to 4 a folder pattern. The backslashes are
// literal in this plain value. Setting 11 points the node table at NODES\, so an import writes
// NODES\DOORINFO.DAT.
const std::string kFile =
    "[settings]\n5 = PCBoard\n11 = NODES\\\n[node 1-4]\nfolder = C:\\PCB\\NODE{n}\\\n";

TEST(ScriptCommands, HelpListsThemAndWrongUsageIsStatusTwo) {
  TempFolder game("program");
  const Ran help = BhSetup(game.path(), "--help");
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"bh_setup --export [FILE]", "bh_setup --import FILE", "bh_setup --set KEY=VALUE",
                             "bh_setup --check", "75 another bh_setup"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
  for (const char* args : {"--import", "--import a b", "--check now", "--export a b", "--set", "--set 5=3 --check"}) {
    const Ran r = BhSetup(game.path(), args);
    EXPECT_EQ(r.status, 2) << args;
    // rfind with position 0 tests whether err starts with the usage text.
    EXPECT_EQ(r.err.rfind("Usage: bh_setup --export [FILE] | --import FILE", 0), 0u) << args << ": " << r.err;
  }
  EXPECT_FALSE(fs::exists(game / "BRIMVALE.CFG"));
}

TEST(ScriptCommands, ExportImportAndCheckByTheirStatuses) {
  TempFolder game("program");
  fs::create_directory(game / "nodes");
  WriteFileBytes(game / "setup.ini", kFile);
  Ran r = BhSetup(game.path(), "--import setup.ini");
  ASSERT_EQ(r.status, 0) << r.err;
  // The table is reported before the configuration.
  EXPECT_EQ(r.out, "written: NODES\\DOORINFO.DAT\nwritten: BRIMVALE.CFG\n");
  r = BhSetup(game.path(), "--export game.ini");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string exported = ReadFileBytes(game / "game.ini").value_or("");
  // Node 4 receives a port and IRQ that the file never gave, and its folder comes from the {n}
  // pattern with n = 4.
  EXPECT_NE(exported.find("[node 4]\nport   = 02E8\nirq    = 3\nfolder = C:\\PCB\\NODE4\\\n"), std::string::npos)
      << exported;
  // Without FILE, the same text goes to standard output.
  r = BhSetup(game.path(), "--export");
  EXPECT_EQ(r.out, exported);
  // From standard input, the export changes nothing.
  r = BhSetup(game.path(), "--import -", (game / "game.ini").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "unchanged: NODES\\DOORINFO.DAT\nunchanged: BRIMVALE.CFG\n");
  // The shell halves the unquoted backslashes: the C++ literal "C:\\\\PCB" is the text C:\\PCB,
  // which bh_setup receives as C:\PCB.
  r = BhSetup(game.path(), "--set 12=25 --set node.5-8.folder=C:\\\\PCB\\\\NODE{n}\\\\");
  EXPECT_EQ(r.status, 0) << r.err;
  r = BhSetup(game.path(), "--check");
  EXPECT_EQ(r.status, 0) << r.out;
  // A warning alone still gives status 0.
  EXPECT_NE(r.out.find("\nsummary: errors=0 warnings=1\n"), std::string::npos) << r.out;  // drive C: not mapped
  fs::remove(game / "nodes" / "DOORINFO.DAT");
  r = BhSetup(game.path(), "--check");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("error: NODES\\DOORINFO.DAT: not found"), std::string::npos) << r.out;
  // An export nobody can read is no success.
  const int full = std::system(("cd '" + game.path().string() + "' && '" + kBhSetup + "' --export >/dev/full 2>/dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 1) << full;
}

TEST(ScriptCommands, ARefusedImportListsItsErrorsAndWritesNothing) {
  TempFolder game("program");
  WriteFileBytes(game / "bad.ini", "[settings]\n5 = 19\n12 = 100\n[node 251]\nirq = 1\n[colours]\n");
  const Ran r = BhSetup(game.path(), "--import bad.ini");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "bad.ini:2: setting 5 (Board software) \"19\": board number 19 is not 1 to 18\n"
            "bad.ini:3: setting 12 (Turns per day) \"100\": 3 characters, more than the field's 2\n"
            "bad.ini:4: [node 251]: node numbers are 1 to 250, one (node 7) or a range (node 5-250)\n"
            "bad.ini:6: unknown section [colours] (the sections are export, settings, BRIMVALE.CFG, DOORINFO.DAT, "
            "node N, node A-B)\n"
            "bh_setup: nothing imported: 4 errors\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(game / "BRIMVALE.CFG"));
  EXPECT_FALSE(fs::exists(game / "DOORINFO.DAT"));
  // Each refused --set is named with its own text, and nothing is saved.
  const Ran set = BhSetup(game.path(), "--set 5=19 --set colour=1");
  EXPECT_EQ(set.status, 1);
  EXPECT_NE(set.err.find("bh_setup: --set 5=19: setting 5 (Board software) \"19\": board number 19"), std::string::npos) << set.err;
  EXPECT_NE(set.err.find("bh_setup: --set colour=1: unknown setting"), std::string::npos) << set.err;
  EXPECT_FALSE(fs::exists(game / "BRIMVALE.CFG"));
}

// Files that are no export: refused before anything is read into memory or written.
TEST(ScriptCommands, FilesThatAreNoExportAreRefused) {
  TempFolder game("program");
  // Opening a FIFO with no writer blocks, so this case ends only if the file's type is checked
  // before it is opened.
  ASSERT_EQ(mkfifo((game / "fifo").c_str(), 0600), 0);
  fs::create_directory(game / "folder");
  {
    std::ofstream huge(game / "huge.ini");
  }
  // 2 * 1024 * 1024 * 1024 = 2147483648, the number the message reports.
  fs::resize_file(game / "huge.ini", 2ull * 1024 * 1024 * 1024);  // sparse: no disk used
  const std::pair<std::string, std::string> cases[] = {
      {"fifo", "fifo: not a file (a FIFO, a device or a socket)"},
      {"folder", "folder: a folder, not a file"},
      {"huge.ini", "huge.ini: 2147483648 bytes, more than an export can be"},
      {"absent.ini", "absent.ini: No such file or directory"},
  };
  for (const auto& [name, message] : cases) {
    const Ran r = BhSetup(game.path(), "--import " + name);
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err.rfind("bh_setup: nothing imported: " + message, 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(game / "BRIMVALE.CFG"));
  }
}

// A game folder held by a running bh_setup is not written behind its back.
TEST(ScriptCommands, AGameHeldByAnotherSetupIsLeftAlone) {
  // LockGameFolder is given no path, so this test runs in a current temporary folder for it to
  // hold.
  CurrentTempFolder game("program");
  WriteFileBytes(game / "setup.ini", kFile);
  WriteFileBytes(game / "BRIMVALE.CFG", "old\r\n");
  // The lock belongs to this test's process, so the refused bh_setup must name this process's pid.
  services::GameLock lock;
  services::LockGameFolder(lock);
  ASSERT_EQ(lock.state, services::LockState::kHeld);
  for (const char* args : {"--import setup.ini", "--set 5=3"}) {
    const Ran r = BhSetup(game.path(), args);
    EXPECT_EQ(r.status, 75) << args;
    EXPECT_NE(r.err.find(": this game is being set up by "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(process " + std::to_string(getpid()) + ")"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadFileBytes(game / "BRIMVALE.CFG"), "old\r\n");
  // Looking is no change: export and check go on.
  EXPECT_EQ(BhSetup(game.path(), "--export").status, 0);
}

// The documentation's provisioning example: a 32-node game from one file in an empty folder,
// then --check.
TEST(ScriptCommands, TheProvisioningExampleRuns) {
  TempFolder place("provision");
  const std::string docs = std::string(BRIMVALE_SOURCE_DIR) + "/docs/examples";
  TempFolder scratch("run");
  // PATH lets the script call bh_setup by name. 2>&1 puts both streams in one file in the order
  // they were written. The game folder does not exist yet.
  const std::string command = "PATH='" + kBinary + "':$PATH BRIMVALE_DATA_DIR='" + kBinary + "' sh '" + docs +
                              "/provision-brimvale.sh' '" + (place / "game").string() + "' '" + docs +
                              "/brimvale-32-nodes.ini' >'" + (scratch / "out").string() + "' 2>&1";
  const int raw = std::system(command.c_str());
  const std::string out = ReadFileBytes(scratch / "out").value_or("");
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << out;
  EXPECT_NE(out.find("written: NODES\\DOORINFO.DAT\nwritten: BRIMVALE.CFG\n"), std::string::npos) << out;
  EXPECT_NE(out.find("warning: nodes 1-32: drop-file folders on drive C: not looked at"), std::string::npos) << out;
  EXPECT_NE(out.find("summary: errors=0 warnings=1\n"), std::string::npos) << out;
  const std::string cfg = ReadFileBytes(place / "game" / "BRIMVALE.CFG").value_or("");
  EXPECT_NE(cfg.find("\r\nSynchronet\r\nDOOR.SYS\r\n"), std::string::npos) << cfg;
  // The table holds 250 records of 46 bytes even for a 32-node game.
  EXPECT_EQ(fs::file_size(place / "game" / "nodes" / "DOORINFO.DAT"), 250u * 46);
}

}  // namespace
