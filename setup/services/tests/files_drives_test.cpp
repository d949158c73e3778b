// DOS drive letters on Linux: names such as C:\DOORS\BRIM\NODES\ reach the folder the
// sysop's drive map (BRIMVALE_DRIVES) gives for the drive, then walk on regardless of case.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "files_fixture.h"
#include "services/drive_map.h"
#include "services/files.h"
#include "testing/support.h"

namespace services::files_test {
namespace {

using test_support::ChildResult;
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
    if (config_home_)
      ::setenv("XDG_CONFIG_HOME", config_home_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    FilesTest::TearDown();
  }
  // The map in the variable, which overrides the files ("" too: then no drive is mapped).
  static void Map(const std::string& map) { ::setenv(services::kDriveMapVariable, map.c_str(), 1); }

  std::string c_, d_;
  // The user's configuration folder as the test found it (ctest points it nowhere).
  const std::optional<std::string> config_home_ =
      std::getenv("XDG_CONFIG_HOME") ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME")) : std::nullopt;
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
      {"", "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT", 0, 77},  // an empty map: the drive is not mapped
      {both, "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT", -1, 0},
      {both, "c:\\doors\\brim\\nodes\\doorinfo.dat", -1, 0},  // the letter in either case
      {"c=" + c_, "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT", -1, 0},
      {both, "C:/DOORS/BRIM/NODES/DOORINFO.DAT", -1, 0},
      {both, "C:DOORS\\BRIM\\NODES\\DOORINFO.DAT", -1, 0},  // no current folder per drive: its root
      {both, "D:\\DATA.DAT", -1, 0},
      {both, "D:\\*.DAT", -1, 0},
      {both, "C:\\DOORS\\BRIM\\NODES\\NOFILE.DAT", 0, 53},
      {both, "C:\\DOORS\\NODIR\\DOORINFO.DAT", 0, 76},
      {both, "E:\\DATA.DAT", 0, 77},                                // a letter the map lacks
      {"D=" + d_, "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT", 0, 77},
      {"C=" + c_ + "/gone", "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT", 0, 77},  // its folder is missing
      {"C=" + c_ + "/doors/Brim/NODES/doorinfo.dat", "C:\\X", 0, 77},        // a file, not a folder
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
  EXPECT_EQ(LastErrorNumber(files), 77);
  EXPECT_EQ(LastFailureText(files), "C:\\DOORS\\OTHER.DAT: Drive C: is not mapped to a folder");
  EXPECT_FALSE(fs::exists(dir_ / "dosc/doors/OTHER.DAT"));
}

// Without the variable the map comes from the user's file, then from the system's, letter by
// letter; the variable, where set, is the whole map.
TEST_F(DriveMapTest, MapFilesOfTheUserAndTheSystem) {
  const fs::path config = dir_ / "config";
  fs::create_directories(config / "brimvale-tools");
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  EXPECT_EQ(UserDriveMapFile(), config.string() + "/brimvale-tools/drives");
  const std::string c_line = "C=" + c_;
  struct Case {
    const char* what;
    std::optional<std::string> variable;
    std::string user_file;
    int c_number, d_number;  // FileError of a name on drive C: and on D:
  };
  const Case cases[] = {
      {"user file", std::nullopt, c_line + "\n", 0, 77},
      {"comments, blanks, CR LF", std::nullopt, "# drives of dosemu\r\n\r\n   " + c_line + "  \r\nD=" + d_, 0, 0},
      {"first entry of a letter", std::nullopt, "C=/nowhere\n" + c_line + "\n", 77, 77},
      {"the variable overrides the file", "D=" + d_, c_line + "\n", 77, 0},
      {"an empty variable maps nothing", "", c_line + "\nD=" + d_ + "\n", 77, 77},
      {"no file", std::nullopt, "", 77, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.variable)
      Map(*c.variable);
    else
      ::unsetenv(kDriveMapVariable);
    fs::remove(config / "brimvale-tools/drives");
    if (!c.user_file.empty()) WriteFileBytes(config / "brimvale-tools/drives", c.user_file);
    FileExists(files, "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT");
    EXPECT_EQ(LastErrorNumber(files), c.c_number);
    FileExists(files, "D:\\DATA.DAT");
    EXPECT_EQ(LastErrorNumber(files), c.d_number);
  }

  // The system's file, under a private /etc; the user's file still counts first.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private /etc: the system's map file was not tried";
  ::unsetenv(kDriveMapVariable);
  const std::string system_file = SystemDriveMapFile();
  const ChildResult r = InChild(
      [&](FileServices& child) {
        const fs::path etc = fs::path(system_file).parent_path().parent_path();
        if (::mount("tmpfs", etc.c_str(), "tmpfs", 0, "size=64k") != 0) _exit(test_support::kCannotSetUp);
        fs::create_directories(fs::path(system_file).parent_path());
        WriteFileBytes(system_file, "C=/nowhere\nD=" + d_ + "\n");
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        WriteFileBytes(config / "brimvale-tools/drives", c_line + "\n");
        FileExists(child, "C:\\DOORS\\BRIM\\NODES\\DOORINFO.DAT");
        std::string out = std::to_string(LastErrorNumber(child));
        FileExists(child, "D:\\DATA.DAT");
        return out + " " + std::to_string(LastErrorNumber(child));
      },
      true, false);
  if (r.skipped) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(r.report, "0 0");
}

}  // namespace
}  // namespace services::files_test
