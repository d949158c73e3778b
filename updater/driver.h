// The trophix driver: banner, the search for the champion file, the checks in their fixed
// order, the call of UpdateChampionFile and the closing lines.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "champion.h"
#include "output.h"
#include "platform/files/file_system.h"

namespace updater {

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
  // Without a champion file: the first "*.CHP" in byte order that is neither a regular file
  // nor a folder (a link, a FIFO, a device), passed over.
  std::string passed_over;
  platform::FileKind passed_over_kind = platform::FileKind::kOther;
  std::vector<std::string> leftovers;  // names of the form of trophix's temporary files
};

FolderScan ScanFolder(platform::SysFolder folder);

// Exit statuses, for schedulers and scripts (sysexits.h's numbers for the refusals).
inline constexpr int kExitOk = 0;               // updated (or --help, --version)
inline constexpr int kExitFailed = 1;           // the update or the folder search failed; nothing changed
inline constexpr int kExitOutputLost = 2;       // updated, but the messages could not be written
inline constexpr int kExitUsage = 64;           // the command tail is not "name, score, name, score"
inline constexpr int kExitScoreOutOfRange = 65; // a score does not fit the game's score field
inline constexpr int kExitNoChampionFile = 66;  // none, only links or the like, or not a listed game's
inline constexpr int kExitBackupThere = 73;     // the .OLD file of an earlier run is still there
inline constexpr int kExitFolderBusy = 75;      // another trophix holds the folder; try again later

// How long a run waits for another one in the same folder before it gives up.
inline constexpr int kFolderWaitMilliseconds = 3000;

// One run in the current folder. `terminal`: standard output is a terminal, so the screen is
// cleared first. Writes everything to `out` (flushed) and returns the exit status.
int RunTrophix(std::string_view tail, bool terminal, Output& out);

}  // namespace updater
