// CreateNodeTable: the default table, written whole or not at all.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <algorithm>

#include "node_fixture.h"

namespace nodes_test {
namespace {

using CreateTable = NodeFixture;

TEST_F(CreateTable, WritesTheDefaultRecordsByteForByte) {
  nodes::CreateNodeTable("");
  const std::string table = ReadBytes(dir_ / "DOORINFO.DAT");
  ASSERT_EQ(table.size(), 250u * 46u);
  EXPECT_EQ(table.substr(0, 46), "03F84 " + std::string(40, ' '));
  EXPECT_EQ(table.substr(46, 6), "02F83 ");
  EXPECT_EQ(table.substr(92, 6), "03E84 ");
  EXPECT_EQ(table.substr(138, 6), "02E83 ");
  EXPECT_EQ(table.substr(184, 46), "00000 " + std::string(40, ' '));
  EXPECT_EQ(table.substr(table.size() - 46), table.substr(184, 46));
  EXPECT_EQ(table, DefaultTableBytes());
}

TEST_F(CreateTable, ReplacesAnExistingTableOfAnySize) {
  for (std::size_t size : {std::size_t{0}, std::size_t{46}, std::size_t{250 * 46}, std::size_t{20000}}) {
    SCOPED_TRACE(size);
    WriteBytes(dir_ / "DOORINFO.DAT", std::string(size, 'X'));
    nodes::CreateNodeTable("");
    EXPECT_EQ(ReadBytes(dir_ / "DOORINFO.DAT"), DefaultTableBytes());
  }
  // Nothing else is left beside it (no temporary file).
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"BRIMVALE.SLB", "DOORINFO.DAT"}));
}

TEST_F(CreateTable, FolderIsWrittenTheDosWay) {
  fs::create_directories(dir_ / "nodes" / "Main");
  nodes::CreateNodeTable("NODES\\MAIN\\");
  EXPECT_EQ(ReadBytes(dir_ / "nodes" / "Main" / "DOORINFO.DAT"), DefaultTableBytes());
  EXPECT_FALSE(fs::exists(dir_ / "DOORINFO.DAT"));
}

TEST_F(CreateTable, MissingFolderEndsTheProgramWithoutWriting) {
  try {
    nodes::CreateNodeTable("NOWHERE\\");
    FAIL() << "CreateNodeTable came back";
  } catch (const platform::ProgramEnded& end) {
    EXPECT_EQ(end.status, 0);
    EXPECT_NE(end.message.find("node table not created"), std::string::npos) << end.message;
  }
  EXPECT_FALSE(fs::exists(dir_ / "NOWHERE"));
  EXPECT_FALSE(fs::exists(dir_ / "DOORINFO.DAT"));
}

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
      WriteBytes(small / "DOORINFO.DAT", old_table);
      try {
        nodes::CreateNodeTable("SMALL\\");
        status = 11;  // came back although the table cannot fit
      } catch (const platform::ProgramEnded& end) {
        status = end.message.find("node table not created") == std::string::npos ? 12 : 0;
      }
      if (status == 0 && ReadBytes(small / "DOORINFO.DAT") != old_table) status = 13;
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
