// Saving never loses the configuration: a process killed at any system call of the save,
// a full disk and a read-only folder all leave a whole file behind. These run the small
// config_save_probe program (tests/probe) under strace and inside private mounts.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/support.h"

namespace {

using namespace test_support;

const std::string kProbe = std::string(BRIMVALE_BINARY_DIR) + "/tests/config_save_probe";

const std::string kOld =
    CrLfLines({"old value", "two", "3", "LOG", "Wildcat", "DOOR.SYS", "", "", "nine", "", "", "1", "2", "3"});
const std::string kNew =
    CrLfLines({"new value", "two", "3", "LOG", "Wildcat", "DOOR.SYS", "", "", "nine", "", "", "1", "2", "3"});

int Shell(const std::string& command) { return std::system(command.c_str()); }

bool ExitedWith(int status, int code) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

// One shell word holding `text` as it stands.
std::string ShellWord(const std::string& text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

std::string Quoted(const fs::path& p) { return ShellWord(p.string()); }

bool Available(const std::string& command) { return Shell(command + " >/dev/null 2>&1") == 0; }

TEST(SaveSafety, ProbeSavesWhenNothingGoesWrong) {
  CurrentTempFolder dir;
  WriteFileBytes("BRIMVALE.CFG", kOld);
  ASSERT_TRUE(ExitedWith(Shell(kProbe + " " + Quoted(dir.path())), 0));
  EXPECT_EQ(ReadFileBytes("BRIMVALE.CFG"), kNew);
}

// Killed on entry to the n-th call of each system call a save may make, for every n until
// the save runs through: the file is always the old one or the new one, whole.
TEST(SaveSafety, KilledAtAnyPointLeavesTheOldOrTheNewFile) {
  if (!Available("strace -o /dev/null true")) GTEST_SKIP() << "strace cannot trace here";
  const std::vector<std::string> calls = {"openat", "write",   "pwrite64", "fsync", "fdatasync",
                                          "fchmod", "fchown",  "close",    "rename", "renameat",
                                          "renameat2", "linkat", "unlink", "unlinkat", "ftruncate"};
  int old_seen = 0, new_seen = 0;
  for (const std::string& call : calls) {
    bool completed = false;
    for (int n = 1; n <= 400 && !completed; ++n) {
      SCOPED_TRACE(call + " #" + std::to_string(n));
      CurrentTempFolder dir;
      WriteFileBytes("BRIMVALE.CFG", kOld);
      const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -e trace=" + call +
                                  " -e inject=" + call + ":signal=KILL:when=" + std::to_string(n) + " " + kProbe +
                                  " " + Quoted(dir.path()) + " >/dev/null 2>&1";
      const int status = Shell(command);
      completed = ExitedWith(status, 0);
      ASSERT_FALSE(ExitedWith(status, 1)) << "strace refused: " << command;
      const auto now = ReadFileBytes(dir.path() / "BRIMVALE.CFG");
      ASSERT_TRUE(now.has_value()) << "the configuration file is gone";
      ASSERT_TRUE(*now == kOld || *now == kNew) << "a broken file: " << *now;
      if (*now == kOld) ++old_seen;
      if (*now == kNew) ++new_seen;
      if (completed) {
        EXPECT_EQ(*now, kNew);
      }
    }
    EXPECT_TRUE(completed) << call << ": the save never ran through";
  }
  // Both outcomes happened, so the kills did land inside the save.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// A save that cannot be written keeps the old file, leaves no temporary file, and ends the
// program with one line on standard error saying why. Root ignores file modes, so the
// failures are real ones: a full tmpfs and a read-only bind mount in a private mount space,
// and another user's file in a folder everybody may write to, saved with root's rights dropped.
TEST(SaveSafety, FullDiskAndReadOnlyFolderKeepTheOldFile) {
  if (geteuid() != 0 || !Available("unshare -m true")) GTEST_SKIP() << "needs root and unshare -m";
  struct Case {
    std::string name;
    std::string setup;  // shell commands run with $D the game folder, old file in place
    std::string reason;
    std::string runner = "";  // put before the probe's command
  };
  const std::vector<Case> cases = {
      {"full disk",
       "mount -t tmpfs -o size=16k tmpfs \"$D\" && cp \"$O\"/BRIMVALE.CFG \"$D\"/ && "
       "(dd if=/dev/zero of=\"$D\"/FILL bs=1k count=64 2>/dev/null; true)",
       "No space left on device"},
      {"read-only folder",
       "cp \"$O\"/BRIMVALE.CFG \"$D\"/ && mount --bind \"$D\" \"$D\" && mount -o remount,bind,ro \"$D\"",
       "Read-only file system"},
      {"file the user may not open",
       "cp \"$O\"/BRIMVALE.CFG \"$D\"/ && chmod 0600 \"$D\"/BRIMVALE.CFG && chmod 0777 \"$D\" && chmod 0711 \"$O\"",
       "Permission denied", "setpriv --reuid=65534 --regid=65534 --clear-groups "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentTempFolder out;
    fs::create_directory("game");
    WriteFileBytes("BRIMVALE.CFG", kOld);
    const std::string script = "D=" + Quoted(out.path() / "game") + "; O=" + Quoted(out.path()) + "; " + c.setup +
                               " && { " + c.runner + kProbe + " \"$D\" 2>\"$O\"/stderr; echo $? >\"$O\"/status; }; " +
                               "cp \"$D\"/BRIMVALE.CFG \"$O\"/after; ls -A \"$D\" >\"$O\"/listing";
    ASSERT_EQ(Shell("unshare -m --propagation private sh -c " + ShellWord(script)), 0);
    EXPECT_EQ(ReadFileBytes("status"), "3\n");
    EXPECT_EQ(ReadFileBytes("after"), kOld);
    const std::string listing = ReadFileBytes("listing").value_or("");
    EXPECT_TRUE(listing == "BRIMVALE.CFG\n" || listing == "BRIMVALE.CFG\nFILL\n") << listing;
    const std::string err = ReadFileBytes("stderr").value_or("");
    EXPECT_EQ(err.rfind("bh_setup: configuration not saved: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }
}

}  // namespace
