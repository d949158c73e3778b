// CreateNodeTable on a disk that really fills up: a small tmpfs in a mount namespace of
// its own, as root.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
}  // namespace nodes_test
