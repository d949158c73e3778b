// ShowScreen against library files in a temporary game folder.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <stdlib.h>
#include <windows.h>
#undef DrawText  // <windows.h> makes it DrawTextA; ours is test_support::DrawText
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/files/file_system.h"
#include "platform/console/memory_console.h"
#include "services/files.h"
#include "services/screen_lib.h"
#include "services/text_screen.h"
#include "testing/program_under_test.h"
#include "testing/setup_support.h"
#include "testing/support.h"

namespace services {
namespace {

namespace fs = std::filesystem;
using test_support::CellOf;
using test_support::RowText;
using test_support::ScreenLibraryBytes;

void PutLe32(std::string& s, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

const std::string kHi = test_support::DrawText(5, 10, "Hi", 15, 1);

const std::string kHo = test_support::DrawText(5, 10, "Ho", 14, 4);

#ifdef _WIN32
void SetVariable(const char* name, const std::string& value) { ::_putenv_s(name, value.c_str()); }
void UnsetVariable(const char* name) { ::_putenv_s(name, ""); }
#else
void SetVariable(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
void UnsetVariable(const char* name) { ::unsetenv(name); }

// A socket file: it exists, is no folder, and no open() can read it, as root too.
void MakeSocket(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ::close(fd);
}
#endif

class ShowScreenTest : public ::testing::Test, public test_support::ProgramUnderTest {
 protected:
  // The installed library is never looked at unless a test puts one in its data folder.
  void SetUp() override { SetVariable(kDataFolderVariable, data_.path().string()); }
  void TearDown() override { UnsetVariable(kDataFolderVariable); }
  // The message of the stop ShowScreen hands back; "returned" when it came back.
  std::string EndMessage(int screen) {
    ShowScreen(screen, 0);
    return Stopped() ? LastStop()->message : "returned";
  }
  static void Write(const std::string& name, const std::string& bytes) { test_support::WriteFileBytes(name, bytes); }
  // The screen as it stands, to compare whole pictures.
  std::string Picture() {
    std::string s;
    for (const platform::Cell& c : Screen().cells) s += {static_cast<char>(c.ch), static_cast<char>(c.attr)};
    return s;
  }

  test_support::CurrentTempFolder dir_{"screen_lib_test"};
  test_support::TempFolder data_{"screen_lib_data"};
};

TEST_F(ShowScreenTest, DrawsTheNumberedScreen) {
  Write("BRIMVALE.SLB", ScreenLibraryBytes({{1, "\x1B" "P\x01\x01\x1B" "F\x07one"}, {2, kHi}}));
  ShowScreen(2, 0);
  EXPECT_EQ(RowText(5, 10, 11), "Hi");
  EXPECT_EQ(CellOf(Screen(), 5, 10).attr, 31);
  EXPECT_EQ(CellOf(Screen(), 5, 11).attr, 31);
  EXPECT_EQ(RowText(1, 1, 3), "   ");  // screen 1 is not drawn
  EXPECT_FALSE(LastFailed());
}

TEST_F(ShowScreenTest, ClearsFirstOnlyWhenAsked) {
  Write("BRIMVALE.SLB", ScreenLibraryBytes({{1, kHi}}));
  SetColor(14, 2);
  PutText("kept", 1, 1, 0x4E);
  ShowScreen(1, 0);
  EXPECT_EQ(RowText(1, 1, 4), "kept");

  ShowScreen(1, 1);
  EXPECT_EQ(RowText(1, 1, 4), "    ");
  EXPECT_EQ(CellOf(Screen(), 1, 1).attr, 7);  // cleared in light grey on black
  EXPECT_EQ(CellOf(Screen(), 25, 80).attr, 7);
  EXPECT_EQ(RowText(5, 10, 11), "Hi");
}

TEST_F(ShowScreenTest, MissingLibraryStopsWithItsMessageOnRow1) {
  PutText("old picture", 10, 10, 0x1F);
  ShowScreen(51, 0);
  ASSERT_TRUE(Stopped()) << "ShowScreen came back without a library";
  EXPECT_EQ(LastStop()->status, 0);
  EXPECT_EQ(RowText(1), std::string("BRIMVALE.SLB file does not exist and is needed to run.") + std::string(26, ' '));
  EXPECT_EQ(RowText(10, 10, 20), std::string(11, ' '));
}

// A library that is there but cannot be read stops without drawing, with one line naming
// the file once and the reason.
TEST_F(ShowScreenTest, LibraryThatCannotBeOpenedStopsWithoutDrawing) {
#ifdef _WIN32
  // Held by another program that shares nothing.
  Write("BRIMVALE.SLB", ScreenLibraryBytes({{1, kHi}}));
  HANDLE game = CreateFileA("BRIMVALE.SLB", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(game, INVALID_HANDLE_VALUE);
  const std::string reason = platform::FailureText(platform::FailureOf(platform::SysError::kSharingViolation));
#else
  MakeSocket("BRIMVALE.SLB");
  const std::string reason = "Not a regular file";
#endif
  const std::string before = Picture();
  ShowScreen(1, 0);
  EXPECT_TRUE(Stopped());
  EXPECT_EQ(Picture(), before);
  Restart();
  EXPECT_EQ(EndMessage(1), "bh_setup: screen library not opened: BRIMVALE.SLB: " + reason);
#ifdef _WIN32
  CloseHandle(game);
#endif
}

// The library is only read: one without write permission, or a link to a shared read-only
// copy, draws like any other, in any letter case.
TEST_F(ShowScreenTest, ReadOnlyLibraryOrALinkToASharedCopyIsRead) {
  test_support::TempFolder shared{"screen_lib_shared"};
  test_support::WriteFileBytes(shared / "BRIMVALE.SLB", ScreenLibraryBytes({{1, kHi}}), 0444);
  struct Case {
    const char* name;
    std::function<void()> lay_out;
  };
  const Case cases[] = {
      {"mode 0444", [] { test_support::WriteFileBytes("BRIMVALE.SLB", ScreenLibraryBytes({{1, kHi}}), 0444); }},
#ifndef _WIN32  // wine makes no symbolic links
      {"link to a shared copy", [&] { fs::create_symlink(shared / "BRIMVALE.SLB", "BRIMVALE.SLB"); }},
#endif
      {"lower case, read-only", [] { test_support::WriteFileBytes("brimvale.slb", ScreenLibraryBytes({{1, kHi}}), 0444); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    for (const char* name : {"BRIMVALE.SLB", "brimvale.slb"}) {
#ifdef _WIN32
      // A read-only file cannot be removed there.
      std::error_code ignored;
      fs::permissions(name, fs::perms::owner_write, fs::perm_options::add, ignored);
#endif
      fs::remove(name);
    }
    c.lay_out();
    ShowScreen(1, 0);
    EXPECT_EQ(RowText(5, 10, 11), "Hi");
    EXPECT_FALSE(LastFailed());
  }
}

// The game folder's own library wins; the data folder's is used only when it has none.
TEST_F(ShowScreenTest, DataFolderLibraryOnlyWhenTheGameFolderHasNone) {
  test_support::WriteFileBytes(data_ / "BRIMVALE.SLB", ScreenLibraryBytes({{1, kHo}}), 0444);
  ShowScreen(1, 0);
  EXPECT_EQ(RowText(5, 10, 11), "Ho");

  Restart();
  Write("brimvale.slb", ScreenLibraryBytes({{1, kHi}}));
  ShowScreen(1, 0);
  EXPECT_EQ(RowText(5, 10, 11), "Hi");
}

// Neither folder has one: the message on row 1 as ever, and a line naming both folders.
TEST_F(ShowScreenTest, MissingEverywhereNamesTheFoldersLookedIn) {
  const std::string here = fs::canonical(dir_.path()).string();
  EXPECT_EQ(EndMessage(51),
            "bh_setup: BRIMVALE.SLB not found in the current folder (" + here + ") or in " + data_.path().string());
  EXPECT_EQ(RowText(1, 1, 54), "BRIMVALE.SLB file does not exist and is needed to run.");
}

// A data folder too deep for the names the file services take: the line names the limit
// (a sysop who unpacked the programs deep in a folder tree learns why, and what to do).
TEST_F(ShowScreenTest, DataFolderLibraryLongerThanNamesMayBeSaysSo) {
  const std::string here = fs::canonical(dir_.path()).string();
  const std::string deep = (data_.path() / std::string(80, 'd')).string();
  SetVariable(kDataFolderVariable, deep);
  const std::string library = deep + platform::kFolderSeparator + "BRIMVALE.SLB";
  EXPECT_EQ(EndMessage(51), "bh_setup: BRIMVALE.SLB not found in the current folder (" + here + "), and " + library +
                                " cannot be opened: names may have at most 78 characters, this one has " +
                                std::to_string(library.size()));
  EXPECT_EQ(RowText(1, 1, 54), "BRIMVALE.SLB file does not exist and is needed to run.");

  // 78 characters are still taken.
  Restart();
  const std::string folder = (data_.path() / std::string(77 - data_.path().string().size() - 13, 'e')).string();
  ASSERT_EQ(folder.size() + 13, 78u);
  fs::create_directory(folder);
  test_support::WriteFileBytes(fs::path(folder) / "BRIMVALE.SLB", ScreenLibraryBytes({{1, kHo}}));
  SetVariable(kDataFolderVariable, folder);
  ShowScreen(1, 0);
  EXPECT_EQ(RowText(5, 10, 11), "Ho");
}

// The library is found once and that file is opened on every later call; only when the
// open fails is it looked up again, in the same folder, so a library removed during the run
// stops the program even when the data folder holds one.
TEST_F(ShowScreenTest, LibraryFoundOnceAndLookedUpAgainOnlyWhenItsOpenFails) {
  Write("brimvale.slb", ScreenLibraryBytes({{1, kHi}}));
  ShowScreen(1, 0);
  EXPECT_EQ(RowText(5, 10, 11), "Hi");

#ifdef _WIN32
  // Both spellings are one file there.
  fs::remove("brimvale.slb");
#else
  Write("BRIMVALE.SLB", ScreenLibraryBytes({{1, kHo}}));  // the exact spelling, too late
  ShowScreen(1, 0);
  EXPECT_EQ(RowText(5, 10, 11), "Hi");

  fs::remove("brimvale.slb");  // gone: found again under its other spelling
  ShowScreen(1, 0);
  EXPECT_EQ(RowText(5, 10, 11), "Ho");

  fs::remove("BRIMVALE.SLB");
#endif
  test_support::WriteFileBytes(data_ / "BRIMVALE.SLB", ScreenLibraryBytes({{1, kHi}}));
  const std::string here = fs::canonical(dir_.path()).string();
  EXPECT_EQ(EndMessage(1), "bh_setup: BRIMVALE.SLB not found in the current folder (" + here + ")");
  EXPECT_EQ(RowText(1, 1, 54), "BRIMVALE.SLB file does not exist and is needed to run.");
}

// Entries and data that the file does not hold draw nothing and do not stop the program.
TEST_F(ShowScreenTest, EntryOrDataBeyondTheEndOfTheFileDrawsNothing) {
  std::string library = ScreenLibraryBytes({{1, kHi}});
  std::string far_data;  // an entry whose data starts past the end of the file
  PutLe32(far_data, 5000);
  PutLe32(far_data, 200);
  library.replace(0, 8, far_data);
  std::string short_file = library.substr(0, 28 + 6);  // screen 1's data cut short
  struct Case {
    const char* name;
    std::string bytes;
    int screen;
  };
  const Case cases[] = {
      {"entry past the end", ScreenLibraryBytes({{1, kHi}}), 3},
      {"screen 0 (negative offset)", ScreenLibraryBytes({{1, kHi}}), 0},
      {"offset wraps to a negative one", ScreenLibraryBytes({{1, kHi}}), 1172},
      {"data past the end", library, 1},
      {"data cut short", short_file, 1},
  };
  const std::string before = Picture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("BRIMVALE.SLB", c.bytes);
    ShowScreen(c.screen, 0);
    EXPECT_EQ(Picture(), before);
  }
}

// The entry's offset is figured in 16 bits: screen 16385 lands on entry 1.
TEST_F(ShowScreenTest, EntryOffsetWrapsIn16Bits) {
  Write("BRIMVALE.SLB", ScreenLibraryBytes({{1, kHi}}));
  ShowScreen(16385, 0);
  EXPECT_EQ(RowText(5, 10, 11), "Hi");
}

// Only the low 16 bits of the data length count: 0x10000 + 12 reads the 12 bytes of "Hi"
// and no run of blanks after them.
TEST_F(ShowScreenTest, DataLengthCountsOnlyItsLow16Bits) {
  std::string library = ScreenLibraryBytes({{1, kHi}});
  std::string length;
  PutLe32(length, 0x10000u + static_cast<std::uint32_t>(kHi.size()));
  library.replace(4, 4, length);
  Write("BRIMVALE.SLB", library);
  ShowScreen(1, 0);
  EXPECT_EQ(RowText(5, 10, 11), "Hi");
  EXPECT_EQ(CellOf(Screen(), 5, 12).attr, 7);
  EXPECT_FALSE(LastFailed());
}

#ifdef _WIN32
// Windows has no install folder of its own: the installed library is the one beside the
// program (here the test program), named with the system's separator.
TEST_F(ShowScreenTest, InstalledLibraryIsBesideTheProgram) {
  UnsetVariable(kDataFolderVariable);
  const std::string folder = ScreenDataFolder();
  EXPECT_TRUE(fs::exists(fs::path(folder) / "services_tests.exe")) << folder;
  EXPECT_EQ(LibraryInFolder(folder), folder + "\\BRIMVALE.SLB");
  EXPECT_EQ(LibraryInFolder("C:\\"), "C:\\BRIMVALE.SLB");
}
#endif

// The compiled library of the build draws the setup screen.
TEST_F(ShowScreenTest, CompiledLibraryDrawsTheSetupScreen) {
  const fs::path built = fs::path(BRIMVALE_BINARY_DIR) / "BRIMVALE.SLB";
  if (!fs::exists(built)) GTEST_SKIP() << "no compiled library in the build folder";
  fs::copy_file(built, "BRIMVALE.SLB");
  ShowScreen(51, 1);
  EXPECT_NE(RowText(2, 1, 27).find("Board name"), std::string::npos);
  EXPECT_EQ(RowText(2, 28, 77), std::string(50, ' '));
}

}  // namespace
}  // namespace services
