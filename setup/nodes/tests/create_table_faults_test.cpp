// CreateNodeTable on a disk that really fills up: a small tmpfs in a mount namespace of
// its own, as root.
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "node_fixture.h"
#include "testing/child_process.h"

namespace nodes_test {
namespace {

using CreateTable = NodeFixture;

// Mounts a small tmpfs on `folder` in the child's own mount namespace; a child that may not
// mount skips the test.
void MountSmallDisk(const fs::path& folder) {
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8k") != 0) _exit(test_support::kCannotSetUp);
}

// A disk that fills up half way leaves the old table as it was and no half-written file.
TEST_F(CreateTable, FullDiskKeepsTheOldTable) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a private tmpfs";
  const fs::path small = dir_ / "small";
  fs::create_directory(small);
  const std::string old_table(46 * 3, 'O');
  const test_support::ChildResult r = test_support::RunInChild(
      [&] {
        MountSmallDisk(small);
        WriteFileBytes(small / "DOORINFO.DAT", old_table);
        std::string out;
        CreateNodeTable("SMALL\\");
        if (!Stopped())
          out = "came back although the table cannot fit";
        else
          out = LastStop()->message.find("node table not created") == std::string::npos
                    ? "stopped: " + LastStop()->message
                    : "stopped";
        out += ReadFileBytes(small / "DOORINFO.DAT") == old_table ? ", old table kept" : ", old table changed";
        int files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(small)) ++files;
        return out + ", " + std::to_string(files) + " file(s)";
      },
      true, false);
  if (r.skipped) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(r.report, "stopped, old table kept, 1 file(s)");
}

// Writing node 250 into a 3-record table on a full disk: the missing records and the node
// go in one write, which the disk cuts short; the table is cut back to its 3 records (it
// used to keep 89 whole records and a fragment), and the sysop is told.
TEST_F(CreateTable, FullDiskWritingPastTheEndKeepsWholeRecords) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a private tmpfs";
  const fs::path small = dir_ / "small";
  fs::create_directory(small);
  const std::string old_table = DefaultNodeTableBytes().substr(0, 3 * 46);
  const test_support::ChildResult r = test_support::RunInChild(
      [&] {
        MountSmallDisk(small);
        WriteFileBytes(small / "DOORINFO.DAT", old_table);
        std::FILE* filler = std::fopen((small / "FILLER").c_str(), "w");
        while (filler && std::fputc('f', filler) != EOF && std::fflush(filler) == 0) {
        }
        if (filler) std::fclose(filler);
        QueueKeys(console, {key::kEnd, key::kEnter, key::kEscape, key::kEscape});
        std::string out = "opened";
        bool opened = false;
        EditTable("SMALL\\DOORINFO.DAT", "", opened);
        if (!RanToEnd(LastStop()))
          out = "keys ran out";
        else if (!opened)
          out = "not opened";
        const std::string now = ReadFileBytes(small / "DOORINFO.DAT").value_or("");
        out += now == old_table ? ", the old records" : now.size() % 46 == 0 ? ", other whole records" : ", a cut record";
        bool told = false;
        for (int c = 4; c <= 60 && !told; ++c)
          told = TextAt(21, c, 18) == "Node 250 not saved";
        return out + (told ? ", told" : ", not told");
      },
      true, false);
  if (r.skipped) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(r.report, "opened, the old records, told");
}

}  // namespace
}  // namespace nodes_test
