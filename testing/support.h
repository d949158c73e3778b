// What every test program may share, with no part of the programs behind it: temporary
// folders, whole files as bytes, and screen libraries built by hand from screen data.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, named "<tag>.XXXXXX", mode 0755 so
// that an unprivileged child a test starts can reach it. It goes with everything in it,
// after modes that would stop that (a folder without write or search bits) are undone.
class TempFolder {
 public:
  explicit TempFolder(std::string_view tag = "brimvale_test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A TempFolder that is the current folder for the object's life; the folder current before
// comes back first.
class CurrentTempFolder {
 public:
  explicit CurrentTempFolder(std::string_view tag = "brimvale_test");
  ~CurrentTempFolder();
  CurrentTempFolder(const CurrentTempFolder&) = delete;
  CurrentTempFolder& operator=(const CurrentTempFolder&) = delete;

  const fs::path& path() const { return folder_.path(); }
  fs::path operator/(const fs::path& name) const { return folder_ / name; }

 private:
  TempFolder folder_;
  fs::path previous_;
};

// Replaces the file with exactly these bytes; with a mode, the file gets it afterwards.
void WriteFileBytes(const fs::path& path, std::string_view bytes);
void WriteFileBytes(const fs::path& path, std::string_view bytes, mode_t mode);

// The whole file, or nothing when it cannot be read: a missing file is not an empty one.
std::optional<std::string> ReadFileBytes(const fs::path& path);

// The lines, each ended by CR LF.
std::string CrLfLines(std::initializer_list<std::string_view> lines);

// Screen data: command byte ESC, the command's letter, its argument bytes as given.
std::string Esc(char letter, std::initializer_list<int> args = {});

// Screen data that draws `text` from (row, column) in foreground `fg` on background `bg`.
std::string DrawText(int row, int column, std::string_view text, int fg, int bg);

// A screen library file: an index entry of 28 bytes (1-based data offset and length, both
// 32-bit little-endian, then a blank 20-byte name) for each screen from 1 to the highest
// given, then the data in screen order. Screens not given get an entry of zeros.
std::string ScreenLibraryBytes(const std::map<int, std::string>& screens);

// Texts that drive a terminal when printed as they are (the window title, a cleared screen,
// an 8-bit CSI, UTF-8 C1 controls, a bell, line breaks), for the tests that pass them
// through every message of the programs. None holds '/' or NUL; a test whose medium cannot
// carry some byte (CR or LF in a configuration line) drops the cases holding it.
struct HostileText {
  std::string what;
  std::string text;
};
const std::vector<HostileText>& HostileTexts();

// Where `output` holds a byte a terminal acts on, other than the line ends (LF or CR LF):
// "\xHH at N" for the first one, empty when there is none.
std::string FirstControlByte(std::string_view output);

}  // namespace test_support
