#include "champion_file.h"

#include <array>
#include <cstring>

#include "system_files.h"

// The order of the replace: the new record goes to a uniquely named file beside the champion
// file and reaches the disk first; the backup name then gets the old file (a hard link, so it
// keeps owner, mode and times; a flushed copy where links are refused); one rename puts the
// new file in place; flushing the folder makes the renames last. A kill at any point leaves
// the champion name holding the whole old or the whole new file.

namespace {

namespace sys = system_files;

// Syncs and closes the file; the close happens in every case.
int SyncAndClose(sys::Handle file) {
  int error = sys::Sync(file);
  const int closing = sys::Close(file);
  return error != 0 ? error : closing;
}

// A name of our own beside the champion file. The pid keeps runs apart, the counter steps
// over a file left by a killed run that had the same pid.
int CreateTemp(sys::Handle dir, std::string* name, sys::Handle* file) {
  char text[64] = "TROPHIX-";
  char* const after_prefix = PutDecimal(text + 8, sys::ProcessId());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char* end = after_prefix;
    if (attempt > 0) {
      *end++ = '-';
      end = PutDecimal(end, attempt);
    }
    std::memcpy(end, ".TMP", 5);
    const int error = sys::CreateNew(dir, text, file);
    if (!sys::IsNameTaken(error)) {
      *name = text;
      return error;
    }
  }
  return sys::NameTakenError();
}

// The backup as a copy, for file systems and settings that refuse the hard link. Made new,
// never through a name that appeared meanwhile, symlink or not.
int CopyToBackup(sys::Handle dir, const std::string& champion, const std::string& backup,
                 const sys::FileFacts& old) {
  sys::Handle from = -1;
  if (const int error = sys::OpenToRead(dir, champion.c_str(), &from)) return error;
  sys::Handle to = -1;
  if (const int error = sys::CreateNew(dir, backup.c_str(), &to)) {
    sys::Close(from);
    return error;
  }
  int error = 0;
  std::array<uint8_t, 16384> block;
  for (;;) {
    std::size_t got = 0;
    error = sys::ReadFull(from, block.data(), block.size(), &got);
    if (error != 0 || got == 0) break;
    error = sys::WriteFull(to, block.data(), got);
    if (error != 0) break;
  }
  sys::Close(from);
  if (error == 0) error = sys::TakeOver(to, old, true);
  if (error == 0) {
    error = SyncAndClose(to);
  } else {
    sys::Close(to);
  }
  if (error != 0) sys::Remove(dir, backup.c_str());
  return error;
}

UpdateResult Failed(UpdateResult result, UpdateStep step, int error) {
  result.failed = step;
  result.error = error;
  return result;
}

// Removes the temporary file after a failure; notes it when even that fails.
void DropTemp(sys::Handle dir, UpdateResult* result) {
  const int error = sys::Remove(dir, result->temp_name.c_str());
  if (error != 0 && result->undo == UndoFailure::None) {
    result->undo = UndoFailure::TempLeft;
    result->undo_error = error;
  }
}

UpdateResult Replace(sys::Handle dir, const LayoutDesc& desc, const std::string& champion,
                     const std::string& backup, const ChampionValues& values, Output& out) {
  UpdateResult result;
  sys::Handle old_file = -1;
  if (const int error = sys::OpenToRead(dir, champion.c_str(), &old_file)) {
    return Failed(result, UpdateStep::ReadOld, error);
  }
  sys::FileFacts old;
  std::array<uint8_t, kMaxRecordLength> record{};
  std::size_t got = 0;
  int error = sys::ReadFacts(old_file, &old);
  if (error == 0 && !old.regular) error = sys::NotRegularFileError();
  if (error == 0) error = sys::ReadFull(old_file, record.data(), desc.record_length, &got);
  sys::Close(old_file);  // read only: nothing to lose
  if (error != 0) return Failed(result, UpdateStep::ReadOld, error);

  SetChampionFields(desc, values, TodayText(), std::span(record.data(), desc.record_length));

  PutLine(out, "Updating " + champion + " with new data...");
  PutLine(out, "");
  FlushOutput(out);

  sys::Handle temp = -1;
  error = CreateTemp(dir, &result.temp_name, &temp);
  if (error != 0) {
    result.temp_name.clear();
    return Failed(result, UpdateStep::CreateTemp, error);
  }
  UpdateStep step = UpdateStep::WriteTemp;
  error = sys::WriteFull(temp, record.data(), desc.record_length);
  if (error == 0) {
    step = UpdateStep::SetOwner;
    error = sys::TakeOver(temp, old, false);
  }
  if (error == 0) {
    step = UpdateStep::WriteTemp;
    error = SyncAndClose(temp);
  } else {
    sys::Close(temp);
  }
  if (error != 0) {
    if (step == UpdateStep::SetOwner) result.owner_refusal = sys::ExplainOwnerRefusal(error, old);
    DropTemp(dir, &result);
    return Failed(result, step, error);
  }

  error = sys::Link(dir, champion.c_str(), backup.c_str());
  if (error != 0) {
    if (sys::IsLinkRefused(error)) error = CopyToBackup(dir, champion, backup, old);
    if (error != 0) {
      DropTemp(dir, &result);
      return Failed(result, UpdateStep::MakeBackup, error);
    }
  }

  error = sys::Rename(dir, result.temp_name.c_str(), champion.c_str());
  if (error != 0) {
    if (const int undo = sys::Remove(dir, backup.c_str())) {
      result.undo = UndoFailure::BackupLeft;
      result.undo_error = undo;
    }
    DropTemp(dir, &result);
    return Failed(result, UpdateStep::Replace, error);
  }

  error = sys::Sync(dir);
  if (error != 0) {
    // The renames may not last: put the old file back under its name, which also takes the
    // backup name away again.
    if (const int undo = sys::Rename(dir, backup.c_str(), champion.c_str())) {
      result.undo = UndoFailure::NewRecordKept;
      result.undo_error = undo;
    } else {
      sys::Sync(dir);
    }
    return Failed(result, UpdateStep::SyncFolder, error);
  }
  return result;
}

}  // namespace

UpdateResult UpdateChampionFile(ChampionLayout layout, const std::string& champion,
                                const std::string& backup, const ChampionValues& values, Output& out) {
  system_files::Handle dir = -1;
  if (const int error = system_files::OpenCurrentFolder(&dir)) {
    UpdateResult result;
    result.failed = UpdateStep::OpenFolder;
    result.error = error;
    return result;
  }
  UpdateResult result = Replace(dir, LayoutOf(layout), champion, backup, values, out);
  system_files::Close(dir);
  return result;
}
