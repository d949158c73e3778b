// The file calls on Linux and other POSIX systems.
#include "platform/files/file_system.h"

#include <dirent.h>
#include <stdio.h>  // renameat
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/files/posix_calls.h"

namespace platform {

using namespace posix;

namespace {

// One row of the table below: an errno value and the portable SysError the programs decide on.
struct ErrnoName {
  int native;
  SysError error;
};

// Searched row by row both ways: FromErrno from errno to SysError, FailureOf from SysError to
// errno. ENOSYS and EOPNOTSUPP both map to kNotSupported, so FailureOf(kNotSupported) gives
// EOPNOTSUPP, the earlier row. The errors only Windows gives, kOther and kNone have no row here.
constexpr ErrnoName kErrnos[] = {
    {ENOENT, SysError::kNotFound},
    {ENOTDIR, SysError::kNotFolder},
    {ELOOP, SysError::kLinkLoop},
    {EMFILE, SysError::kTooManyOpenFiles},
    {ENFILE, SysError::kFileTableFull},
    {EACCES, SysError::kAccessDenied},
    {EPERM, SysError::kNotPermitted},
    {EISDIR, SysError::kIsFolder},
    {EBUSY, SysError::kBusy},
    {EBADF, SysError::kBadHandle},
    {EXDEV, SysError::kCrossDevice},
    {ENAMETOOLONG, SysError::kNameTooLong},
    {ENOSPC, SysError::kNoSpace},
    {EDQUOT, SysError::kQuotaExceeded},
    {EFBIG, SysError::kFileTooLarge},
    {EAGAIN, SysError::kWouldBlock},
    {EDEADLK, SysError::kDeadlock},
    {ETXTBSY, SysError::kProgramBusy},
    {EROFS, SysError::kReadOnlyFileSystem},
    {ENXIO, SysError::kNoDeviceOrAddress},
    {ENODEV, SysError::kNoDevice},
    {ENOMEDIUM, SysError::kNoMedium},
    {EMEDIUMTYPE, SysError::kWrongMedium},
    {EIO, SysError::kIoError},
    {ESPIPE, SysError::kNotSeekable},
    {EEXIST, SysError::kExists},
    {EINVAL, SysError::kInvalidArgument},
    {EMLINK, SysError::kTooManyLinks},
    {EOPNOTSUPP, SysError::kNotSupported},
    {ENOSYS, SysError::kNotSupported},
};

// Pipes, sockets and devices all come out as kOther; only plain files, folders and links have
// kinds of their own.
FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kFile;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

}  // namespace

namespace posix {

// The first matching row wins. A number with no row becomes kOther but keeps its native value, so
// FailureText still has the system's words for it. Even 0 comes out as kOther, so this belongs
// only after a call that failed.
SysFailure FromErrno(int native) {
  for (const ErrnoName& e : kErrnos)
    if (e.native == native) return {e.error, native};
  return {SysError::kOther, native};
}

// Reads errno as it stands, so it must come straight after the failing call, before anything else
// can change errno.
SysFailure LastError() { return FromErrno(errno); }

// openat, which the work inside an opened folder needs anyway: one C library function less
// for the loader to bind.
int OpenRetry(const char* path, int flags, mode_t mode) {
  // AT_FDCWD makes openat take the path just as open would: relative paths start at the current
  // folder. A call broken off by a signal (EINTR) is simply made again.
  int fd;
  do fd = ::openat(AT_FDCWD, path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// For calls that return 0 on success; any other status takes its failure from errno.
SysFailure Checked(int status) { return status == 0 ? SysFailure{} : LastError(); }

// The stat buffer is read only when status is 0; on failure info keeps its defaults. The 07777
// mask keeps set-uid, set-gid and sticky: mode 0100644 gives kind kFile and permissions 0644.
InfoResult InfoOf(int status, const struct stat& st) {
  InfoResult r;
  if (status != 0) {
    r.failure = LastError();
    return r;
  }
  r.info.kind = KindOf(st.st_mode);
  r.info.permissions = st.st_mode & 07777;
  r.info.owner = st.st_uid;
  r.info.group = st.st_gid;
  r.info.size = static_cast<std::uint64_t>(st.st_size);
  r.info.links = static_cast<std::uint32_t>(st.st_nlink);
  r.info.device = static_cast<std::uint64_t>(st.st_dev);
  r.info.inode = static_cast<std::uint64_t>(st.st_ino);
  r.info.accessed = {st.st_atim.tv_sec, st.st_atim.tv_nsec};
  r.info.modified = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  return r;
}

}  // namespace posix

namespace {

// lseek returns -1 on failure, and position then stays 0.
PositionResult PositionOf(off_t at) {
  PositionResult r;
  if (at < 0)
    r.failure = LastError();
  else
    r.position = static_cast<std::uint64_t>(at);
  return r;
}

}  // namespace

// The reverse of FromErrno, taking the first row with that error. An error with no row keeps
// native 0, so FailureText cannot give words of its own for it.
SysFailure FailureOf(SysError error) {
  for (const ErrnoName& e : kErrnos)
    if (e.error == error) return {error, e.native};
  return {error, 0};
}

std::string FailureText(const SysFailure& failure) { return std::strerror(failure.native); }

// Neither kOpenRead nor kOpenWrite still opens for reading. kOpenToRemove, kOpenToJudge and
// kOpenShared mean nothing here. O_NONBLOCK keeps a FIFO without a writer from making the open
// wait, and it stays set on the descriptor afterwards.
OpenResult OpenPath(const std::string& path, unsigned flags) {
  int how = O_RDONLY;
  if (flags & kOpenWrite) how = (flags & kOpenRead) ? O_RDWR : O_WRONLY;
  how |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (flags & kOpenCreateNew) how |= O_CREAT | O_EXCL;
  OpenResult r;
  // The mode counts only with O_CREAT. A new file gets 0666 less the umask: with umask 022 that is
  // 0644.
  int fd = OpenRetry(path.c_str(), how, (flags & kOpenCreateNew) ? 0666 : 0);
  if (fd < 0)
    r.failure = LastError();
  else
    r.file = FromFd(fd);
  return r;
}

// The target's folder (empty for the current one) and its last part.
void SplitPath(const std::string& target, std::string& folder, std::string& leaf) {
  // The folder keeps its trailing slash, so folder + leaf is a path again. "/srv/a.dat" gives
  // "/srv/" and "a.dat", "/a" gives "/" and "a", and "a.dat" gives "" and "a.dat".
  const std::size_t slash = target.rfind('/');
  folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  leaf = slash == std::string::npos ? target : target.substr(slash + 1);
}

// The folder is open only while CreateTempAt makes the file; the returned descriptor does not
// depend on it afterwards. temp_path is assigned whether CreateTempAt succeeded or not.
OpenResult CreateTempBeside(const std::string& target, std::string& temp_path) {
  std::string folder, leaf, temp_leaf;
  SplitPath(target, folder, leaf);
  OpenResult r;
  // An empty folder part means the name had no slash, so the temporary file goes in the current
  // folder.
  FolderResult opened = OpenFolderPath(folder.empty() ? "." : folder);
  if (Failed(opened.failure)) {
    r.failure = opened.failure;
    return r;
  }
  r = CreateTempAt(opened.folder, leaf, temp_leaf);
  CloseFolder(opened.folder);
  temp_path = folder + temp_leaf;
  return r;
}

// Linux releases the descriptor even when close fails, and EINTR from close is no loss.
SysFailure Close(SysFile file) {
  // A failure other than EINTR is reported, but the descriptor is gone either way, so it must not
  // be closed a second time.
  if (::close(Fd(file)) != 0 && errno != EINTR) return LastError();
  return {};
}

// read may return fewer bytes than asked, so it loops until size bytes are in. A return of 0 is
// the end of the file: asking 100 bytes of a 60-byte file gives count 60 and no failure. On a
// failure, count holds the bytes read before it.
CountResult ReadAll(SysFile file, void* buffer, std::size_t size) {
  CountResult r;
  auto* at = static_cast<char*>(buffer);
  while (r.count < size) {
    ssize_t n = ::read(Fd(file), at + r.count, size - r.count);
    if (n < 0) {
      if (errno == EINTR) continue;
      r.failure = LastError();
      return r;
    }
    if (n == 0) break;
    r.count += static_cast<std::size_t>(n);
  }
  return r;
}

// Like ReadAll: short writes are continued and EINTR is retried. A write that returns 0 ends the
// loop with count below size and no failure, which the caller must check.
CountResult WriteAll(SysFile file, const void* buffer, std::size_t size) {
  CountResult r;
  const auto* at = static_cast<const char*>(buffer);
  while (r.count < size) {
    ssize_t n = ::write(Fd(file), at + r.count, size - r.count);
    if (n < 0) {
      if (errno == EINTR) continue;
      r.failure = LastError();
      return r;
    }
    if (n == 0) break;
    r.count += static_cast<std::size_t>(n);
  }
  return r;
}

PositionResult SeekTo(SysFile file, std::uint64_t position) {
  return PositionOf(::lseek(Fd(file), static_cast<off_t>(position), SEEK_SET));
}

PositionResult CurrentPosition(SysFile file) { return PositionOf(::lseek(Fd(file), 0, SEEK_CUR)); }

// ftruncate also lengthens: a length past the end adds zero bytes.
SysFailure Truncate(SysFile file, std::uint64_t length) {
  return Checked(::ftruncate(Fd(file), static_cast<off_t>(length)));
}

SysFailure Sync(SysFile file) { return Checked(::fsync(Fd(file))); }

// rename replaces an existing `to` in one step; both names must be on one file system, or the
// result is kCrossDevice.
SysFailure Rename(const std::string& from, const std::string& to) {
  return Checked(::rename(from.c_str(), to.c_str()));
}

SysFailure Remove(const std::string& path) { return Checked(::unlink(path.c_str())); }

// stat follows links, so kind is never kLink; a link that leads nowhere fails with kNotFound.
InfoResult PathInfo(const std::string& path) {
  struct stat st;
  int status = ::stat(path.c_str(), &st);
  return InfoOf(status, st);
}

// lstat reports on the link itself, so kind can be kLink.
InfoResult LinkInfo(const std::string& path) {
  struct stat st;
  int status = ::lstat(path.c_str(), &st);
  return InfoOf(status, st);
}

InfoResult OpenFileInfo(SysFile file) {
  struct stat st;
  int status = ::fstat(Fd(file), &st);
  return InfoOf(status, st);
}

// Judged by the effective user id, the one the system checks file access against.
bool MayFollowLink(const FileInfo& link) { return link.owner == ::geteuid() || link.owner == 0; }

// realpath with no buffer allocates the result itself; it is copied and then released with free.
PathResult RealPath(const std::string& path) {
  PathResult r;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) {
    r.failure = LastError();
    return r;
  }
  r.path = real;
  std::free(real);
  return r;
}

// POSIX has a fixed install folder, so the folder given at build time is returned as it is.
std::string InstalledDataFolder(const char* built_for) { return built_for; }

bool MayCopyOwner(const FileInfo& old) {
  return ::geteuid() == 0 || (old.owner == ::geteuid() && InThisUsersGroups(old.group));
}

// Only root can give a file away, and a user only his own groups. fchmod comes after it, as
// fchown clears set-id bits.
SysFailure CopyOwner(SysFile file, const FileInfo& from) {
  // A user other than root keeps the file's current owner and can change only the group, and only
  // to one of his own groups. Example: user 1000, a new file 1000:1000, from.group 50 among his
  // groups, gives fchown(fd, 1000, 50). Nothing is changed when owner and group already match.
  struct stat now;
  if (::fstat(Fd(file), &now) != 0) return LastError();
  const bool root = ::geteuid() == 0;
  const uid_t owner = root ? from.owner : now.st_uid;
  if ((owner != now.st_uid || from.group != now.st_gid) && (root || InThisUsersGroups(from.group)) &&
      ::fchown(Fd(file), owner, from.group) != 0)
    return LastError();
  return {};
}

SysFailure SetPermissions(SysFile file, std::uint32_t permissions) {
  return Checked(::fchmod(Fd(file), static_cast<mode_t>(permissions)));
}

// The umask can only be read by setting it, so it is set to 0 and put straight back. Umask 022
// gives 0644; umask 077 gives 0600.
std::uint32_t NewFilePermissions() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

std::uint32_t ThisUser() { return ::geteuid(); }

std::uint32_t ThisUsersGroup() { return ::getegid(); }

// The effective group is checked first. getgroups with size 0 only counts the supplementary
// groups; the second call fills them in.
bool InThisUsersGroups(std::uint32_t group) {
  if (group == ::getegid()) return true;
  const int total = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(total > 0 ? total : 0));
  const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  return false;
}

// The user's groups from the system's user database (files, LDAP, ... as nsswitch.conf
// says); a user it does not know is in no group.
bool UserMayRead(std::uint32_t user, const FileInfo& file) {
  // Root may always read. The owner is judged by the owner bits alone, even where the group bits
  // would let him read, as the kernel judges it. Example: 0640 lets a group member read (0040 is
  // set) and nobody else (0004 is clear).
  if (user == 0) return true;
  if (user == file.owner) return (file.permissions & 0400) != 0;
  bool member = false;
  struct passwd entry {};
  struct passwd* found = nullptr;
  // Room for the strings of the user's passwd entry.
  std::vector<char> text(16384);
  if (::getpwuid_r(user, &entry, text.data(), text.size(), &found) == 0 && found) {
    member = found->pw_gid == file.group;
    // getgrouplist is tried with 64 slots first. When the user has more groups it returns -1 and
    // sets count to the number needed, so the list is resized and the call made again.
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (!member && ::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
      groups.resize(static_cast<std::size_t>(count));
      ::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count);
    }
    // Bounded by both count and the list's size, in case the two differ.
    for (int i = 0; !member && i < count && i < static_cast<int>(groups.size()); ++i)
      member = groups[static_cast<std::size_t>(i)] == file.group;
  }
  return (file.permissions & (member ? 0040 : 0004)) != 0;
}

FolderListResult OpenFolderList(const std::string& path) {
  FolderListResult r;
  DIR* dir = ::opendir(path.c_str());
  if (!dir)
    r.failure = LastError();
  else
    r.list.native = dir;
  return r;
}

bool NextFolderEntry(FolderList& list, std::string_view& name) {
  SysFailure ignored;
  return NextFolderEntry(list, name, ignored);
}

// readdir tells the end from a failure only by errno.
bool NextFolderEntry(FolderList& list, std::string_view& name, SysFailure& failure) {
  // readdir returns null both at the end and on a failure, and it sets errno only on a failure;
  // clearing errno first is the only way to tell the two apart.
  errno = 0;
  const dirent* entry = ::readdir(static_cast<DIR*>(list.native));
  // Saved for KindOfEntry; it becomes null at the end.
  list.entry = entry;
  if (!entry) {
    if (errno != 0) failure = LastError();
    return false;
  }
  // The view points into the dirent, so it is valid only until the next readdir or closedir.
  name = entry->d_name;
  return true;
}

// The entry readdir gave last stays valid until the next readdir of the same folder.
FileKind KindOfEntry(const FolderList& list) {
  DIR* dir = static_cast<DIR*>(list.native);
  const auto* entry = static_cast<const dirent*>(list.entry);
  if (!entry) return FileKind::kOther;
  switch (entry->d_type) {
    case DT_REG: return FileKind::kFile;
    case DT_DIR: return FileKind::kFolder;
    case DT_LNK: return FileKind::kLink;
    case DT_UNKNOWN: break;
    default: return FileKind::kOther;
  }
  struct stat st;
  if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return FileKind::kOther;
  return KindOf(st.st_mode);
}

// Both pointers are cleared, so a second call does nothing and KindOfEntry then gives kOther.
void CloseFolderList(FolderList& list) {
  if (list.native) ::closedir(static_cast<DIR*>(list.native));
  list.native = nullptr;
  list.entry = nullptr;
}

// EPERM: a file system without hard links (FAT), or the kernel's protection of another
// user's files (fs.protected_hardlinks).
bool LinkRefused(const SysFailure& failure) {
  // ENOSYS counts too, as FromErrno maps it to kNotSupported. ENOSPC, EEXIST and ENOENT are not
  // refusals.
  return failure.error == SysError::kNotPermitted || failure.error == SysError::kTooManyLinks ||
         failure.error == SysError::kNotSupported;
}

SysFailure SetOwner(SysFile file, std::uint32_t owner, std::uint32_t group) {
  // POSIX fchown leaves an id unchanged when it is given as all ones ((uid_t)-1 or (gid_t)-1).
  return Checked(::fchown(Fd(file), static_cast<uid_t>(owner), static_cast<gid_t>(group)));
}

SysFailure SetTimes(SysFile file, const FileTime& accessed, const FileTime& modified) {
  // futimens takes the access time first and the modification time second; a nanosecond value
  // outside 0 to 999999999 fails with kInvalidArgument.
  struct timespec both[2] {};
  both[0].tv_sec = static_cast<time_t>(accessed.seconds);
  both[0].tv_nsec = static_cast<long>(accessed.nanoseconds);
  both[1].tv_sec = static_cast<time_t>(modified.seconds);
  both[1].tv_nsec = static_cast<long>(modified.nanoseconds);
  return Checked(::futimens(Fd(file), both));
}

namespace {

// The name that /etc/passwd or /etc/group gives `id` (lines "name:password:id:..."), or the
// number. The local files name the users a sysop's folder belongs to, and they work in a
// program linked statically, where the C library's user and group lookups (NSS) cannot.
std::string NameOf(const char* table, unsigned id) {
  // The whole table is read in 4096-byte blocks. A table that cannot be opened leaves text empty,
  // and the bare number comes back.
  std::string text;
  const int fd = OpenRetry(table, O_RDONLY | O_CLOEXEC, 0);
  if (fd >= 0) {
    char block[4096];
    for (;;) {
      const ssize_t n = ::read(fd, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      // Stops at the end, on a read failure, or once more than 1 MiB has been read.
      if (n <= 0 || text.size() > (1u << 20)) break;
      text.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
  }
  const std::string number = std::to_string(id);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // The name is the first field and the id the third. With id 1001 the line
    // "bbs:x:1001:1001:..." gives "bbs". The first line whose third field matches wins.
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    // A line with fewer than two colons, or with an empty name, is skipped.
    if (second == std::string_view::npos || first == 0) continue;
    const std::size_t third = line.find(':', second + 1);
    if (line.substr(second + 1, third == std::string_view::npos ? third : third - second - 1) == number)
      return std::string(line.substr(0, first));
  }
  return number;
}

}  // namespace

// Only the local passwd file is read, so a user the system knows only from another database shows
// as his number.
std::string UserName(std::uint32_t user) { return NameOf("/etc/passwd", user); }

// Only EPERM for a user other than root is explained. When the wanted owner is another user, the
// cause is kOtherUser. When the owner is this user and the group is not one of his, the cause is
// kForeignGroup. If both are his, the cause stays kUnknown.
OwnerRefusal ExplainOwnerRefusal(const SysFailure& failure, const FileInfo& wanted) {
  OwnerRefusal refusal;
  const uid_t me = ::geteuid();
  if (failure.error != SysError::kNotPermitted || me == 0) return refusal;
  if (wanted.owner != me) {
    refusal.why = OwnerRefusal::Why::kOtherUser;
    refusal.name = NameOf("/etc/passwd", wanted.owner);
    return refusal;
  }
  if (InThisUsersGroups(wanted.group)) return refusal;
  refusal.why = OwnerRefusal::Why::kForeignGroup;
  refusal.name = NameOf("/etc/group", wanted.group);
  return refusal;
}

// A failed fstat counts as not owned.
bool OwnedByThisUser(SysFile file) {
  struct stat st;
  return ::fstat(Fd(file), &st) == 0 && st.st_uid == ::geteuid();
}

// Compares only the owner ids, not the groups.
bool SameOwner(SysFile a, SysFile b) {
  struct stat first, second;
  return ::fstat(Fd(a), &first) == 0 && ::fstat(Fd(b), &second) == 0 && first.st_uid == second.st_uid;
}

long ProcessId() { return static_cast<long>(::getpid()); }

// Unlike NameOf, this asks the system's user database (getpwuid_r). An entry too big for the
// buffer, or a user it does not know, gives the number instead.
std::string ThisUserName() {
  const uid_t me = ::geteuid();
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(me, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return std::to_string(me);
}

// ---- Standard streams ----------------------------------------------------------------------

SysFile StandardFile(int fd) { return SysFile{fd}; }

// isatty returns 1 only when the descriptor is a terminal.
bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

// POSIX terminals take the UTF-8 bytes as they are.
std::string ConsoleText(const std::string& utf8) { return utf8; }

namespace {
// A signal's disposition belongs to the process: what the program had before its first file
// operation, to put back after the last.
int operation_depth = 0;
// Filled by the outermost BeginFileOperation and put back by the EndFileOperation that brings the
// depth to 0.
struct sigaction saved_file_size_action {};
}  // namespace

// Only the outermost call saves the old action and sets SIGXFSZ to be ignored; once it is ignored,
// a write past the limit fails with EFBIG (kFileTooLarge). For Begin, Begin, End, End, the first
// Begin saves, the second only counts, the first End lowers the depth to 1 and the second End
// restores.
void BeginFileOperation() {
  if (operation_depth++ > 0) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &saved_file_size_action);
}

// Restores the saved action only when the depth comes back to 0.
void EndFileOperation() {
  if (--operation_depth > 0) return;
  ::sigaction(SIGXFSZ, &saved_file_size_action, nullptr);
}

}  // namespace platform
