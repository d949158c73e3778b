// The trophix driver: banner, the search for the champion file, the checks in their fixed
// order, the call of UpdateChampionFile and the closing lines.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "champion.h"
#include "output.h"
#include "platform/files/file_system.h"

struct GameTableEntry {
  std::string_view file_name;  // 8.3, upper case
  std::string_view title;
  ChampionLayout layout;
};

std::span<const GameTableEntry> GameTable();

// The row whose file name equals `name` folded to upper case; nullptr when there is none.
const GameTableEntry* FindGame(std::string_view name);

// The arguments joined with single blanks, leading blanks and tabs removed.
std::string MakeCommandTail(int argc, const char* const* argv);

// The tail with the 1-based positions of its first three commas; `comma_count` gets the number
// of all its commas (later ones are counted, not noted).
ChampionArgs MakeChampionArgs(std::string_view tail, int* comma_count);

// What one read of the current folder found.
struct FolderScan {
  platform::SysFailure failure;  // when the folder could not be read
  bool found = false;
  std::string champion;   // the first "*.CHP" regular file in byte order of names
  std::string backup;     // champion without ".CHP", plus ".OLD"
  bool backup_present = false;  // a non-folder entry equal to `backup` ignoring case
};

FolderScan ScanFolder();

// Exit statuses.
inline constexpr int kExitOk = 0;           // done, or refused with a message
inline constexpr int kExitFailed = 1;       // the update or the folder search failed
inline constexpr int kExitOutputLost = 2;   // standard output could not be written

// One run in the current folder. `terminal`: standard output is a terminal, so the screen is
// cleared first. Writes everything to `out` (flushed) and returns the exit status.
int RunTrophix(std::string_view tail, bool terminal, Output& out);
