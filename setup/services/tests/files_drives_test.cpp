// DOS drive letters on Linux: names such as C:\DOORS\BRIM\NODES\ reach the folder the
// sysop's drive map (BRIMVALE_DRIVES) gives for the drive, then walk on regardless of case.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "files_fixture.h"
#include "services/drive_map.h"
#include "services/files.h"
#include "testing/support.h"

namespace services::files_test {
namespace {

using test_support::WriteFileBytes;

class DriveMapTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fs::create_directories("dosc/doors/Brim/NODES");
    fs::create_directories("dosd");
    WriteFileBytes("dosc/doors/Brim/NODES/doorinfo.dat", "table");
    WriteFileBytes("dosd/DATA.DAT", "d");
    c_ = (dir_ / "dosc").string();
    d_ = (dir_ / "dosd").string();
  }
  void TearDown() override {
    ::unsetenv(services::kDriveMapVariable);
    FilesTest::TearDown();
  }
  static void Map(const std::string& map) {
    if (map.empty())
      ::unsetenv(services::kDriveMapVariable);
    else
      ::setenv(services::kDriveMapVariable, map.c_str(), 1);
  }

  std::string c_, d_;
};

TEST_F(DriveMapTest, DriveLettersReachTheMappedFolders) {
  const std::string both = "C=" + c_ + ";D=" + d_;
  struct Case {
    std::string map;
    const char* name;
    int exists;  // FileExists
    int number;  // FileError after it
  };
  const Case cases[] = {
      {"", "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT", 0, 76},  // no map: unreachable as before
      {both, "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT", -1, 0},
      {both, "c:\\doors\\brim\\nodes\\doorinfo.dat", -1, 0},  // the letter in either case
      {"c=" + c_, "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT", -1, 0},
      {both, "C:/DOORS/BRIM/NODES/DOORINFO.DAT", -1, 0},
      {both, "C:DOORS\\BRIM\\NODES\\DOORINFO.DAT", -1, 0},  // no current folder per drive: its root
      {both, "D:\\DATA.DAT", -1, 0},
      {both, "D:\\*.DAT", -1, 0},
      {both, "C:\\DOORS\\BRIM\\NODES\\NOFILE.DAT", 0, 53},
      {both, "C:\\DOORS\\NODIR\\DOORINFO.DAT", 0, 76},
      {both, "E:\\DATA.DAT", 0, 76},                                // a letter the map lacks
      {"D=" + d_, "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT", 0, 76},
      {"C=" + c_ + "/gone", "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT", 0, 76},  // its folder is missing
      {"C=" + c_ + "/doors/Brim/NODES/doorinfo.dat", "C:\\X", 0, 76},        // a file, not a folder
      {"C=" + c_ + "/", "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("BRIMVALE_DRIVES=\"" + c.map + "\" " + c.name);
    Map(c.map);
    EXPECT_EQ(FileExists(files, c.name), c.exists);
    EXPECT_EQ(LastErrorNumber(files), c.number);
  }
}

TEST_F(DriveMapTest, FilesAreOpenedCreatedAndReplacedThroughTheMap) {
  Map("C=" + c_);
  FileHandle h = -1;
  OpenFile(files, "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT", h);
  ASSERT_EQ(LastErrorNumber(files), 0);
  std::string text(5, ' ');
  ReadBytes(files, h, text);
  EXPECT_EQ(text, "table");
  CloseFile(files, h);

  // A new file gets the name as written, in the folder found on disk.
  CreateEmptyFile(files, "C:\\DOORS\\NEW.DAT");
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_TRUE(fs::exists(dir_ / "dosc/doors/NEW.DAT"));
  ReplaceFile(files, "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT", "new table");
  EXPECT_EQ(LastErrorNumber(files), 0);
  EXPECT_EQ(test_support::ReadFileBytes(dir_ / "dosc/doors/Brim/NODES/doorinfo.dat"), "new table");

  // Without the map the same names are unreachable and nothing is made.
  Map("");
  CreateEmptyFile(files, "C:\\DOORS\\OTHER.DAT");
  EXPECT_EQ(LastErrorNumber(files), 76);
  EXPECT_FALSE(fs::exists(dir_ / "dosc/doors/OTHER.DAT"));
}

}  // namespace
}  // namespace services::files_test
