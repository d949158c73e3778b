#include "champion_file.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The order of the replace: the new record goes to a uniquely named file beside the champion
// file and reaches the disk first; the backup name then gets the old file (a hard link, so it
// keeps owner, mode and times; a flushed copy where links are refused); one rename puts the
// new file in place; flushing the folder makes the renames last. A kill at any point leaves
// the champion name holding the whole old or the whole new file.

namespace {

int ReadFully(int fd, uint8_t* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  while (*got < size) {
    const ssize_t n = read(fd, buffer + *got, size - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    *got += static_cast<std::size_t>(n);
  }
  return 0;
}

int WriteFully(int fd, const uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Gives fd the owner, mode (and for a copy, the times) of the old file. Owner first: changing
// it clears set-id bits.
int TakeOver(int fd, const struct stat& old, bool times) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) return errno;
  if (fchmod(fd, old.st_mode & 07777) != 0) return errno;
  if (times) {
    const struct timespec both[2] = {old.st_atim, old.st_mtim};
    if (futimens(fd, both) != 0) return errno;
  }
  return 0;
}

// Syncs and closes fd; the close happens in every case.
int SyncAndClose(int fd) {
  int error = fsync(fd) != 0 ? errno : 0;
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

// A name of our own beside the champion file. The pid keeps runs apart, the counter steps
// over a file left by a killed run that had the same pid.
int CreateTemp(int dir, std::string* name) {
  char text[64] = "TROPHIX-";
  char* const after_prefix = PutDecimal(text + 8, static_cast<long>(getpid()));
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char* end = after_prefix;
    if (attempt > 0) {
      *end++ = '-';
      end = PutDecimal(end, attempt);
    }
    std::memcpy(end, ".TMP", 5);
    const int fd = openat(dir, text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) {
      *name = text;
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

// The backup as a copy, for file systems and settings that refuse the hard link. O_EXCL and
// O_NOFOLLOW: never write through a name that appeared meanwhile, symlink or not.
int CopyToBackup(int dir, const std::string& champion, const std::string& backup,
                 const struct stat& old) {
  const int from = openat(dir, champion.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) return errno;
  const int to = openat(dir, backup.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (to < 0) {
    const int error = errno;
    close(from);
    return error;
  }
  int error = 0;
  std::array<uint8_t, 16384> block;
  for (;;) {
    std::size_t got = 0;
    error = ReadFully(from, block.data(), block.size(), &got);
    if (error != 0 || got == 0) break;
    error = WriteFully(to, block.data(), got);
    if (error != 0) break;
  }
  close(from);
  if (error == 0) error = TakeOver(to, old, true);
  if (error == 0) {
    error = SyncAndClose(to);
  } else {
    close(to);
  }
  if (error != 0) unlinkat(dir, backup.c_str(), 0);
  return error;
}

bool LinkRefused(int error) {
  return error == EPERM || error == EMLINK || error == EOPNOTSUPP || error == ENOSYS;
}

UpdateResult Failed(UpdateResult result, UpdateStep step, int error) {
  result.failed = step;
  result.error = error;
  return result;
}

// Removes the temporary file after a failure; notes it when even that fails.
void DropTemp(int dir, UpdateResult* result) {
  if (unlinkat(dir, result->temp_name.c_str(), 0) != 0 && result->undo == UndoFailure::None) {
    result->undo = UndoFailure::TempLeft;
    result->undo_error = errno;
  }
}

UpdateResult Replace(int dir, const LayoutDesc& desc, const std::string& champion,
                     const std::string& backup, const ChampionArgs& args, Output& out) {
  UpdateResult result;
  const int old_fd =
      openat(dir, champion.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (old_fd < 0) return Failed(result, UpdateStep::ReadOld, errno);
  struct stat old {};
  std::array<uint8_t, kMaxRecordLength> record{};
  std::size_t got = 0;
  int error = fstat(old_fd, &old) != 0 ? errno : 0;
  if (error == 0 && !S_ISREG(old.st_mode)) error = EINVAL;
  if (error == 0) error = ReadFully(old_fd, record.data(), desc.record_length, &got);
  close(old_fd);  // read only: nothing to lose
  if (error != 0) return Failed(result, UpdateStep::ReadOld, error);

  ChampionValues values;
  if (PrepareChampionValues(desc, args, &values) != ScoreCheck::Fits) {
    return Failed(result, UpdateStep::ReadOld, ERANGE);  // the driver refuses these earlier
  }
  SetChampionFields(desc, values, TodayText(), std::span(record.data(), desc.record_length));

  PutLine(out, "Updating " + champion + " with new data...");
  PutLine(out, "");
  FlushOutput(out);

  const int temp = CreateTemp(dir, &result.temp_name);
  if (temp < 0) {
    result.temp_name.clear();
    return Failed(result, UpdateStep::CreateTemp, errno);
  }
  UpdateStep step = UpdateStep::WriteTemp;
  error = WriteFully(temp, record.data(), desc.record_length);
  if (error == 0) {
    step = UpdateStep::SetOwner;
    error = TakeOver(temp, old, false);
  }
  if (error == 0) {
    step = UpdateStep::WriteTemp;
    error = SyncAndClose(temp);
  } else {
    close(temp);
  }
  if (error != 0) {
    DropTemp(dir, &result);
    return Failed(result, step, error);
  }

  if (linkat(dir, champion.c_str(), dir, backup.c_str(), 0) != 0) {
    error = errno;
    if (LinkRefused(error)) error = CopyToBackup(dir, champion, backup, old);
    if (error != 0) {
      DropTemp(dir, &result);
      return Failed(result, UpdateStep::MakeBackup, error);
    }
  }

  if (renameat(dir, result.temp_name.c_str(), dir, champion.c_str()) != 0) {
    error = errno;
    if (unlinkat(dir, backup.c_str(), 0) != 0) {
      result.undo = UndoFailure::BackupLeft;
      result.undo_error = errno;
    }
    DropTemp(dir, &result);
    return Failed(result, UpdateStep::Replace, error);
  }

  if (fsync(dir) != 0) {
    // The renames may not last: put the old file back under its name, which also takes the
    // backup name away again.
    error = errno;
    if (renameat(dir, backup.c_str(), dir, champion.c_str()) != 0) {
      result.undo = UndoFailure::NewRecordKept;
      result.undo_error = errno;
    } else {
      fsync(dir);
    }
    return Failed(result, UpdateStep::SyncFolder, error);
  }
  return result;
}

}  // namespace

UpdateResult UpdateChampionFile(ChampionLayout layout, const std::string& champion,
                                const std::string& backup, const ChampionArgs& args, Output& out) {
  const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    UpdateResult result;
    result.failed = UpdateStep::OpenFolder;
    result.error = errno;
    return result;
  }
  UpdateResult result = Replace(dir, LayoutOf(layout), champion, backup, args, out);
  close(dir);
  return result;
}
