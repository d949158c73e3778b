// slbtool build as a sysop runs it in a shared folder: a link planted at the output's name
// by another user is replaced by the library, and the file it led to stays as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "testing/support.h"

namespace {

using namespace test_support;

TEST(SlbtoolOutput, PlantedLinkAtTheOutputIsNotWrittenThrough) {
  TempFolder dir("slbtool_output");
  WriteFileBytes(dir / "victim", "keep", 0600);
  WriteFileBytes(dir / "one.scr", "screen 1 \"one\"\narea 1,1 1,80\n@1,1\n|hello\n");
  fs::create_symlink(dir / "victim", dir / "OUT.SLB");
  if (geteuid() == 0) {
    ASSERT_EQ(lchown((dir / "OUT.SLB").c_str(), 1234, 1234), 0);
  }
  const std::string command = std::string(SLBTOOL_PATH) + " build '" + (dir / "OUT.SLB").string() + "' '" +
                              (dir / "one.scr").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFileBytes(dir / "victim"), "keep");
  EXPECT_FALSE(fs::is_symlink(dir / "OUT.SLB"));
  EXPECT_GT(fs::file_size(dir / "OUT.SLB"), 28u);
}

}  // namespace
