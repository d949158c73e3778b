// The screen library BRIMVALE.SLB: numbered screens of text with embedded commands for
// position, colour and runs of blanks.
//
// File layout: an index of 28-byte entries (entry n at offset (n - 1) * 28: 4-byte 1-based
// data start, 4-byte data length, 20-byte name, numbers little-endian), the screens' data
// wherever the entries point. Screen data is text in code page 437 with ESC commands:
//   ESC F c   foreground c      ESC B c   background c   (c = '0' counts as 0)
//   ESC J n   n blanks          ESC P r c position row r, column c
// Any other byte after ESC: the ESC is dropped and the walk goes on at that byte, which is
// an ordinary character unless it is another ESC.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "services/files.h"
#include "services/game_name.h"
#include "services/stop.h"
#include "services/text_screen.h"

namespace services {

struct Services;


inline constexpr std::size_t kScreenIndexEntryBytes = 28;
inline constexpr std::size_t kScreenNameBytes = 20;
inline constexpr char kScreenEsc = 0x1B;

// Draws screen `number` over what the screen shows; clears it first when clear_first is
// set. The library is the current folder's BRIMVALE.SLB (any letter case) or, when there
// is none, the one in ScreenDataFolder(); it is only read. The first call finds it and later
// calls open the same file, looking again (in the same folder) only when that open fails.
// A missing library stops the run (FatalStop 1), one that cannot be read FatalStop 0.
MaybeStop ShowScreen(Services& services, int number, bool clear_first);

// Looks at the screen library found for this run (drawing screen 51 finds it): why it is not
// one the program can draw from ("it is empty", "it is cut short: ...", "it is not a screen
// library: ..."), or nothing. A Stop naming it so, on the screen and on standard error,
// when it is not.
MaybeStop CheckScreenLibrary(Services& services);

// The environment variable that names another data folder (tests, an unpacked package).
inline constexpr const char* kDataFolderVariable = "BRIMVALE_DATA_DIR";
// The folder of the installed library: the variable's value when it is set and not empty,
// else the program's installed data folder (platform::InstalledDataFolder: the folder it
// was built to be installed with, on Windows the folder of bh_setup.exe; empty for none).
std::string ScreenDataFolder();
// The library's name in `folder` (empty: the current folder), with the system's separator.
std::string LibraryInFolder(const std::string& folder);

// Draws one screen's data onto the screen, starting from the initial drawing state (row 0,
// column 0, black on black). Text or blanks that would start at row 0 or column 0 (data
// that draws before its first position command) are not drawn; every other run goes
// through PutText, which keeps the screen grid's bounds.
void DrawScreenData(TextScreen& screen, std::string_view data);

}  // namespace services
