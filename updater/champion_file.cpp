#include "champion_file.h"

#include <array>
#include <cstring>

#include "platform/files/file_system.h"

namespace updater {

// The order of the replace: the new record goes to a uniquely named file beside the champion
// file and reaches the disk first; the backup name then gets the old file (a hard link, so it
// keeps owner, mode and times; a flushed copy where links are refused); one rename puts the
// new file in place; flushing the folder makes the renames last. A kill at any point leaves
// the champion name holding the whole old or the whole new file.

namespace {

using platform::Failed;
using platform::SysFailure;
using platform::SysFile;
using platform::SysFolder;

// Syncs and closes the file; the close happens in every case.
SysFailure SyncAndClose(SysFile file) {
  SysFailure failure = platform::Sync(file);
  const SysFailure closing = platform::Close(file);
  return Failed(failure) ? failure : closing;
}

// Writes all of `data`; a system that takes no more counts as a full disk.
SysFailure WriteWhole(SysFile file, const std::uint8_t* data, std::size_t size) {
  const platform::CountResult r = platform::WriteAll(file, data, size);
  if (Failed(r.failure)) return r.failure;
  return r.count < size ? platform::FailureOf(platform::SysError::kNoSpace) : SysFailure{};
}

// Gives `file` the owner and mode (and with `times` the access and change times) of `old`.
// Owner first: changing it clears set-id bits.
SysFailure TakeOver(SysFile file, const platform::FileInfo& old, bool times) {
  SysFailure failure = platform::SetOwner(file, old.owner, old.group);
  if (!Failed(failure)) failure = platform::SetPermissions(file, old.permissions);
  if (!Failed(failure) && times) failure = platform::SetTimes(file, old.accessed, old.modified);
  return failure;
}

// A new file only the owner may use, never through a name that is taken, link or not.
platform::OpenResult CreateNew(SysFolder dir, const std::string& name) {
  return platform::OpenAt(dir, name, platform::kOpenWrite | platform::kOpenCreateNew, 0600);
}

// A name of our own beside the champion file. The pid keeps runs apart, the counter steps
// over a file left by a killed run that had the same pid.
SysFailure CreateTemp(SysFolder dir, std::string* name, SysFile* file) {
  char text[64] = "TROPHIX-";
  char* const after_prefix = PutDecimal(text + 8, platform::ProcessId());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char* end = after_prefix;
    if (attempt > 0) {
      *end++ = '-';
      end = PutDecimal(end, attempt);
    }
    std::memcpy(end, ".TMP", 5);
    const platform::OpenResult created = CreateNew(dir, text);
    if (created.failure.error != platform::SysError::kExists) {
      *name = text;
      *file = created.file;
      return created.failure;
    }
  }
  return platform::FailureOf(platform::SysError::kExists);
}

// The backup as a copy, for file systems and settings that refuse the hard link. Made new,
// never through a name that appeared meanwhile, link or not.
SysFailure CopyToBackup(SysFolder dir, const std::string& champion, const std::string& backup,
                        const platform::FileInfo& old) {
  const platform::OpenResult from = platform::OpenAt(dir, champion, platform::kOpenRead);
  if (Failed(from.failure)) return from.failure;
  const platform::OpenResult to = CreateNew(dir, backup);
  if (Failed(to.failure)) {
    platform::Close(from.file);
    return to.failure;
  }
  SysFailure failure;
  std::array<std::uint8_t, 16384> block;
  for (;;) {
    const platform::CountResult got = platform::ReadAll(from.file, block.data(), block.size());
    failure = got.failure;
    if (Failed(failure) || got.count == 0) break;
    failure = WriteWhole(to.file, block.data(), got.count);
    if (Failed(failure)) break;
  }
  platform::Close(from.file);
  if (!Failed(failure)) failure = TakeOver(to.file, old, true);
  if (!Failed(failure)) {
    failure = SyncAndClose(to.file);
  } else {
    platform::Close(to.file);
  }
  if (Failed(failure)) platform::RemoveAt(dir, backup);
  return failure;
}

UpdateResult Failed(UpdateResult result, UpdateStep step, SysFailure error) {
  result.failed = step;
  result.error = error;
  return result;
}

// Removes the temporary file after a failure; notes it when even that fails.
void DropTemp(SysFolder dir, UpdateResult* result) {
  const SysFailure failure = platform::RemoveAt(dir, result->temp_name);
  if (Failed(failure) && result->undo == UndoFailure::kNone) {
    result->undo = UndoFailure::kTempLeft;
    result->undo_error = failure;
  }
}

bool AllDigits(std::string_view text, std::size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A temporary file a killed run left: under this run's lock of the folder no other run is
// writing one, so every file that can only be such a leftover goes: named as trophix names
// them, a plain file (never followed when a link) with no other name, no longer than one
// record, and belonging to this user or to the champion file's owner (the owner trophix
// gives its new file). Anything else stays, and so does a file that cannot be judged.
void RemoveLeftovers(SysFolder dir, const std::vector<std::string>& names, SysFile champion_file) {
  for (const std::string& name : names) {
    const platform::OpenResult leftover = platform::OpenAt(dir, name, platform::kOpenToRemove);
    if (Failed(leftover.failure)) continue;
    const platform::InfoResult facts = platform::OpenFileInfo(leftover.file);
    if (!Failed(facts.failure) && facts.info.kind == platform::FileKind::kFile && facts.info.links == 1 &&
        facts.info.size <= kMaxRecordLength &&
        (platform::OwnedByThisUser(leftover.file) || platform::SameOwner(leftover.file, champion_file)))
      platform::RemoveOpened(dir, name, leftover.file);
    platform::Close(leftover.file);
  }
}

UpdateResult Replace(SysFolder dir, const LayoutDesc& desc, const std::string& champion, const std::string& backup,
                     const std::vector<std::string>& leftovers, const ChampionValues& values, Output& out) {
  UpdateResult result;
  const platform::OpenResult old_file = platform::OpenAt(dir, champion, platform::kOpenRead);
  if (Failed(old_file.failure)) return Failed(result, UpdateStep::kReadOld, old_file.failure);
  std::array<std::uint8_t, kMaxRecordLength> record{};
  const platform::InfoResult facts = platform::OpenFileInfo(old_file.file);
  const platform::FileInfo& old = facts.info;
  SysFailure failure = facts.failure;
  if (!Failed(failure) && old.kind != platform::FileKind::kFile)
    failure = platform::FailureOf(platform::SysError::kInvalidArgument);
  if (!Failed(failure)) failure = platform::ReadAll(old_file.file, record.data(), desc.record_length).failure;
  if (!Failed(failure)) RemoveLeftovers(dir, leftovers, old_file.file);
  platform::Close(old_file.file);  // read only: nothing to lose
  if (Failed(failure)) return Failed(result, UpdateStep::kReadOld, failure);

  SetChampionFields(desc, values, TodayText(), std::span(record.data(), desc.record_length));

  PutLine(out, "Updating " + champion + " with new data...");
  PutLine(out, "");
  FlushOutput(out);

  SysFile temp;
  failure = CreateTemp(dir, &result.temp_name, &temp);
  if (Failed(failure)) {
    result.temp_name.clear();
    return Failed(result, UpdateStep::kCreateTemp, failure);
  }
  UpdateStep step = UpdateStep::kWriteTemp;
  failure = WriteWhole(temp, record.data(), desc.record_length);
  if (!Failed(failure)) {
    step = UpdateStep::kSetOwner;
    failure = TakeOver(temp, old, false);
  }
  if (!Failed(failure)) {
    step = UpdateStep::kWriteTemp;
    failure = SyncAndClose(temp);
  } else {
    platform::Close(temp);
  }
  if (Failed(failure)) {
    if (step == UpdateStep::kSetOwner) result.owner_refusal = platform::ExplainOwnerRefusal(failure, old);
    DropTemp(dir, &result);
    return Failed(result, step, failure);
  }

  failure = platform::LinkAt(dir, champion, backup);
  if (Failed(failure)) {
    if (platform::LinkRefused(failure)) failure = CopyToBackup(dir, champion, backup, old);
    if (Failed(failure)) {
      DropTemp(dir, &result);
      return Failed(result, UpdateStep::kMakeBackup, failure);
    }
  }

  failure = platform::RenameAt(dir, result.temp_name, champion);
  if (Failed(failure)) {
    if (const SysFailure undo = platform::RemoveAt(dir, backup); Failed(undo)) {
      result.undo = UndoFailure::kBackupLeft;
      result.undo_error = undo;
    }
    DropTemp(dir, &result);
    return Failed(result, UpdateStep::kReplace, failure);
  }

  failure = platform::SyncOpenFolder(dir);
  if (Failed(failure)) {
    // The renames may not last: put the old file back under its name, which also takes the
    // backup name away again.
    if (const SysFailure undo = platform::RenameAt(dir, backup, champion); Failed(undo)) {
      result.undo = UndoFailure::kNewRecordKept;
      result.undo_error = undo;
    } else {
      platform::SyncOpenFolder(dir);
    }
    return Failed(result, UpdateStep::kSyncFolder, failure);
  }
  return result;
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
  constexpr std::string_view kPrefix = "TROPHIX-", kSuffix = ".TMP";
  if (name.size() <= kPrefix.size() + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
      name.substr(name.size() - kSuffix.size()) != kSuffix)
    return false;
  const std::string_view middle = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const std::size_t dash = middle.find('-');
  if (dash == std::string_view::npos) return AllDigits(middle, 19);
  return AllDigits(middle.substr(0, dash), 19) && AllDigits(middle.substr(dash + 1), 3);
}

UpdateResult UpdateChampionFile(SysFolder folder, ChampionLayout layout, const std::string& champion,
                                const std::string& backup, const std::vector<std::string>& leftovers,
                                const ChampionValues& values, Output& out) {
  return Replace(folder, LayoutOf(layout), champion, backup, leftovers, values, out);
}

}  // namespace updater
