// The file calls on POSIX systems that work inside an opened folder: every name is looked up
// from the folder's descriptor, so that a folder renamed or swapped meanwhile is never left.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/files/file_system.h"
#include "platform/files/posix_calls.h"
#include "platform/files/temp_name.h"

namespace platform {

using namespace posix;

namespace {

int FolderFd(SysFolder folder) { return static_cast<int>(folder.native); }

FolderResult FolderOf(int fd) {
  FolderResult r;
  if (fd < 0)
    r.failure = LastError();
  else
    r.folder = SysFolder{fd};
  return r;
}

int OpenAtRetry(int folder, const char* leaf, int flags, mode_t mode) {
  int fd;
  do fd = ::openat(folder, leaf, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

// "." is never a link: nothing to refuse.
FolderResult OpenCurrentFolder() { return FolderOf(OpenRetry(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0)); }

FolderResult OpenFolderAt(SysFolder folder, const std::string& leaf) {
  return FolderOf(OpenAtRetry(FolderFd(folder), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
}

// A folder that may be searched but not read (mode 0711) still opens, for finding names in
// it: without a listing, a clean-up or a flush of its own (SyncOpenFolder opens it again).
FolderResult OpenFolderPath(const std::string& path) {
  int fd = OpenRetry(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0 && errno == EACCES) fd = OpenRetry(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  return FolderOf(fd);
}

InfoResult OpenFolderInfo(SysFolder folder) {
  struct stat st;
  int status = ::fstat(FolderFd(folder), &st);
  return InfoOf(status, st);
}

// Linux names every descriptor's file in /proc.
std::string PathOfFolder(SysFolder folder) {
  const std::string link = "/proc/self/fd/" + std::to_string(FolderFd(folder));
  std::string path(4096, '\0');
  const ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size() || path[0] != '/') return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

SysFailure CheckFolderWritable(SysFolder folder) {
  return Checked(::faccessat(FolderFd(folder), ".", W_OK, AT_EACCESS));
}

// The link's own text, read from the opened link (readlinkat of an O_PATH descriptor with
// an empty name), so that a link swapped in under the name meanwhile is never followed.
LinkTarget FollowLink(SysFolder folder, const std::string&, SysFile link) {
  LinkTarget r;
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(Fd(link), "", text.data(), text.size());
    if (n < 0) {
      r.failure = LastError();
      return r;
    }
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      break;
    }
    if (text.size() >= 65536) {
      r.failure = FromErrno(ENAMETOOLONG);
      return r;
    }
    text.resize(text.size() * 2);
  }
  if (text.empty()) {
    r.failure = FromErrno(ENOENT);
    return r;
  }
  // "name", "dir/name", "/dir/name"; "dir/" leads to a folder, judged as "." in it.
  std::string where = ".";
  const std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) {
    r.leaf = text;
  } else if (slash + 1 == text.size()) {
    where = text;
    r.leaf = ".";
  } else {
    where = slash == 0 ? "/" : text.substr(0, slash);
    r.leaf = text.substr(slash + 1);
  }
  int fd = OpenAtRetry(FolderFd(folder), where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0 && errno == EACCES) fd = OpenAtRetry(FolderFd(folder), where.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0)
    r.failure = LastError();
  else
    r.folder = SysFolder{fd};
  return r;
}

namespace {

// Eight characters nobody guesses in advance: the time, the process and a count.
std::uint64_t TempSeed() {
  static std::uint64_t count = 0;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t seed = static_cast<std::uint64_t>(now.tv_sec) * 1000000007u + static_cast<std::uint64_t>(now.tv_nsec);
  seed ^= static_cast<std::uint64_t>(::getpid()) << 40;
  seed += ++count * 0x9E3779B97F4A7C15u;
  return seed ^ (seed >> 29);
}

}  // namespace

// A temporary file is held with an exclusive flock for as long as its program has it open;
// the kernel lets go when the program ends, however it ends. A temporary file whose lock
// can be taken is therefore stale.
OpenResult CreateTempAt(SysFolder folder, const std::string& leaf, std::string& temp_leaf) {
  OpenResult r;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_leaf = internal::TempNameFor(leaf, TempSeed());
    const int fd = OpenAtRetry(FolderFd(folder), temp_leaf.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
      r.failure = LastError();
      if (errno == EEXIST) continue;
      return r;
    }
    // Blocks only while another save's clean-up holds the new file for its unlink.
    int locked;
    do locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
      // Another save took it for a stale one between its creation and the lock.
      ::close(fd);
      continue;
    }
    r.file = FromFd(fd);
    r.failure = {};
    return r;
  }
  return r;
}

void RemoveStaleTempsAt(SysFolder folder, const std::string& leaf) {
  FolderListResult listed = ListOpenFolder(folder);
  if (Failed(listed.failure)) return;
  std::string_view name;
  while (NextFolderEntry(listed.list, name)) {
    if (!IsTempNameFor(name, leaf)) continue;
    // Judged before it is opened for its lock: a device of that name is never opened.
    const std::string found(name);
    const OpenResult judged = OpenAt(folder, found, kOpenToJudge);
    if (Failed(judged.failure)) continue;
    struct stat seen;
    const bool ours = ::fstat(Fd(judged.file), &seen) == 0 && S_ISREG(seen.st_mode) && seen.st_uid == ::geteuid() &&
                      seen.st_nlink == 1;
    ::close(Fd(judged.file));
    if (!ours) continue;
    const OpenResult opened = OpenAt(folder, found, kOpenToRemove);
    if (Failed(opened.failure)) continue;
    struct stat held;
    if (::fstat(Fd(opened.file), &held) == 0 && held.st_dev == seen.st_dev && held.st_ino == seen.st_ino &&
        held.st_nlink == 1 && ::flock(Fd(opened.file), LOCK_EX | LOCK_NB) == 0)
      RemoveOpened(folder, found, opened.file);
    ::close(Fd(opened.file));
  }
  CloseFolderList(listed.list);
}

void CloseFolder(SysFolder folder) { ::close(FolderFd(folder)); }

// A second open of the folder itself (never by its path), so that the listing has a read
// position of its own and closing it leaves the folder's descriptor open.
FolderListResult ListOpenFolder(SysFolder folder) {
  FolderListResult r;
  int fd = OpenAtRetry(FolderFd(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) {
    r.failure = LastError();
    return r;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    r.failure = LastError();
    ::close(fd);
    return r;
  }
  r.list.native = dir;
  return r;
}

OpenResult OpenAt(SysFolder folder, const std::string& leaf, unsigned flags, std::uint32_t permissions) {
  int how = O_RDONLY;
  if (flags & kOpenWrite) how = (flags & kOpenRead) ? O_RDWR : O_WRONLY;
  how |= O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  how |= (flags & kOpenCreateNew) ? O_CREAT | O_EXCL : O_NONBLOCK;
  // Nothing of the entry is opened but the entry itself: a device's driver never hears of it.
  if (flags & kOpenToJudge) how = O_PATH | O_NOFOLLOW | O_CLOEXEC;
  OpenResult r;
  int fd = OpenAtRetry(FolderFd(folder), leaf.c_str(), how, static_cast<mode_t>(permissions));
  if (fd < 0)
    r.failure = LastError();
  else
    r.file = FromFd(fd);
  return r;
}

SysFailure LinkAt(SysFolder folder, const std::string& from, const std::string& to) {
  return Checked(::linkat(FolderFd(folder), from.c_str(), FolderFd(folder), to.c_str(), 0));
}

SysFailure RenameAt(SysFolder folder, const std::string& from, const std::string& to) {
  return Checked(::renameat(FolderFd(folder), from.c_str(), FolderFd(folder), to.c_str()));
}

SysFailure RemoveAt(SysFolder folder, const std::string& leaf) {
  return Checked(::unlinkat(FolderFd(folder), leaf.c_str(), 0));
}

SysFailure RemoveOpened(SysFolder folder, const std::string& leaf, SysFile file) {
  struct stat held, named;
  if (::fstat(Fd(file), &held) != 0) return LastError();
  if (::fstatat(FolderFd(folder), leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) return FromErrno(ENOENT);
  return Checked(::unlinkat(FolderFd(folder), leaf.c_str(), 0));
}

namespace {

std::int64_t MonotonicMilliseconds() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

// flock belongs to the folder's open description: the kernel lets go when the descriptor
// is closed or the program ends, however it ends. Asked again every 10 ms until the wait is
// over, so that the run never hangs behind another.
SysFailure LockFolder(SysFolder folder, int wait_milliseconds) {
  const std::int64_t until = MonotonicMilliseconds() + wait_milliseconds;
  for (;;) {
    if (::flock(FolderFd(folder), LOCK_EX | LOCK_NB) == 0) return {};
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return LastError();
    if (MonotonicMilliseconds() >= until) return FromErrno(EWOULDBLOCK);
    struct timespec pause {0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

SysFailure TryLock(SysFile file) {
  for (;;) {
    if (::flock(Fd(file), LOCK_EX | LOCK_NB) == 0) return {};
    if (errno != EINTR) return LastError();
  }
}

// File systems that cannot flush a folder say EINVAL; the entries are in place either way.
// A folder opened only to find names in it (O_PATH) is opened again to be flushed.
SysFailure SyncOpenFolder(SysFolder folder) {
  if (::fsync(FolderFd(folder)) == 0 || errno == EINVAL) return {};
  if (errno != EBADF) return LastError();
  const int fd = OpenAtRetry(FolderFd(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return LastError();
  SysFailure failure;
  if (::fsync(fd) != 0 && errno != EINVAL) failure = LastError();
  ::close(fd);
  return failure;
}

}  // namespace platform
