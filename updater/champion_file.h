// The rewrite of a champion file on disk, for any of the six layouts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "champion.h"
#include "output.h"
#include "platform/files/file_system.h"

namespace updater {

// The step that failed; kNone after a complete update.
enum class UpdateStep : std::uint8_t {
  kNone,
  kReadOld,     // the champion file
  kCreateTemp,  // the new file, under its temporary name
  kWriteTemp,
  kSetOwner,    // owner and mode of the old file onto the new one
  kMakeBackup,  // hard link or copy of the old file under the backup name
  kReplace,     // rename of the new file over the champion file
  kSyncFolder,
};

// What an undo step left behind when it failed too.
enum class UndoFailure : std::uint8_t { kNone, kTempLeft, kBackupLeft, kNewRecordKept };

struct UpdateResult {
  UpdateStep failed = UpdateStep::kNone;
  platform::SysFailure error;  // the failing call's
  std::string temp_name;       // the temporary file's name, once created
  UndoFailure undo = UndoFailure::kNone;
  platform::SysFailure undo_error;
  platform::OwnerRefusal owner_refusal;  // why, when SetOwner failed
};

// The names trophix gives its temporary files: "TROPHIX-", the process number, "-" and a
// counter when that name was taken, ".TMP".
bool IsTemporaryName(std::string_view name);

// In `folder`, opened and held by this run alone: reads the first record of `champion`,
// prints the "Updating " lines and replaces the file by one record carrying the new
// champions (`values`, read from the command tail and known to fit the layout's score
// fields), keeping the old file under `backup` (which must be free). At every instant the
// champion name holds the complete old or the complete new file; on failure both names are
// put back as they were and the result says why. First it removes those of `leftovers`
// (names IsTemporaryName takes) that a killed run left behind: see RemoveLeftovers.
UpdateResult UpdateChampionFile(platform::SysFolder folder, ChampionLayout layout, const std::string& champion,
                                const std::string& backup, const std::vector<std::string>& leftovers,
                                const ChampionValues& values, Output& out);

}  // namespace updater
