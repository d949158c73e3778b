// CreateNodeTable on a disk that really fills up: a small tmpfs in a mount namespace of
// its own, as root.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "node_fixture.h"

namespace nodes_test {
namespace {

using CreateTable = NodeFixture;

// A disk that fills up half way leaves the old table as it was and no half-written file.
TEST_F(CreateTable, FullDiskKeepsTheOldTable) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a private tmpfs";
  const fs::path small = dir_ / "small";
  fs::create_directory(small);
  const std::string old_table(46 * 3, 'O');
  // A child process with its own mount namespace, so the tmpfs never leaks out.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int status = 10;
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8k") == 0) {
      WriteFileBytes(small / "DOORINFO.DAT", old_table);
      try {
        nodes::CreateNodeTable("SMALL\\");
        status = 11;  // came back although the table cannot fit
      } catch (const platform::ProgramEnded& end) {
        status = end.message.find("node table not created") == std::string::npos ? 12 : 0;
      }
      if (status == 0 && ReadFileBytes(small / "DOORINFO.DAT") != old_table) status = 13;
      int files = 0;
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator(small)) ++files;
      if (status == 0 && files != 1) status = 14;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "11: no stop, 12: wrong message, 13: old table changed, 14: file left";
}

// Writing node 250 into a 3-record table on a full disk: the missing records and the node
// go in one write, which the disk cuts short; the table is cut back to its 3 records (it
// used to keep 89 whole records and a fragment), and the sysop is told.
TEST_F(CreateTable, FullDiskWritingPastTheEndKeepsWholeRecords) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a private tmpfs";
  const fs::path small = dir_ / "small";
  fs::create_directory(small);
  const std::string old_table = DefaultNodeTableBytes().substr(0, 3 * 46);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int status = 10;
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8k") == 0) {
      WriteFileBytes(small / "DOORINFO.DAT", old_table);
      std::FILE* filler = std::fopen((small / "FILLER").c_str(), "w");
      while (filler && std::fputc('f', filler) != EOF && std::fflush(filler) == 0) {
      }
      if (filler) std::fclose(filler);
      QueueKeys(console_, {key::kEnd, key::kEnter, key::kEscape, key::kEscape});
      status = 0;
      try {
        if (!nodes::EditNodeTable("SMALL\\DOORINFO.DAT", "")) status = 11;
      } catch (const platform::ScriptExhausted&) {
        status = 12;
      }
      const std::string now = ReadFileBytes(small / "DOORINFO.DAT").value_or("");
      if (status == 0 && now != old_table) status = now.size() % 46 == 0 ? 13 : 14;
      bool told = false;
      for (int c = 4; c <= 60 && !told; ++c)
        told = TextAt(21, c, 18) == "Node 250 not saved";
      if (status == 0 && !told) status = 16;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "11: not opened, 12: keys ran out, 13: other whole records, "
                                       "14: a cut record, 16: not told";
}

}  // namespace
}  // namespace nodes_test
