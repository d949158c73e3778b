// trophix's file calls on Linux and other POSIX systems.
#include "system_files.h"

#include <cerrno>
#include <cstdio>  // renameat
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

namespace system_files {
namespace {

int Fd(Handle h) { return static_cast<int>(h); }

int Opened(int fd, Handle* file) {
  if (fd < 0) return errno;
  *file = fd;
  return 0;
}

}  // namespace

int OpenCurrentFolder(Handle* folder) {
  return Opened(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), folder);
}

int OpenToRead(Handle folder, const char* name, Handle* file) {
  return Opened(openat(Fd(folder), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC), file);
}

int CreateNew(Handle folder, const char* name, Handle* file) {
  return Opened(openat(Fd(folder), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600),
                file);
}

int ReadFacts(Handle file, FileFacts* facts) {
  struct stat st {};
  if (fstat(Fd(file), &st) != 0) return errno;
  facts->regular = S_ISREG(st.st_mode);
  facts->owner = st.st_uid;
  facts->group = st.st_gid;
  facts->mode = st.st_mode & 07777;
  facts->access_seconds = st.st_atim.tv_sec;
  facts->access_nanoseconds = st.st_atim.tv_nsec;
  facts->modify_seconds = st.st_mtim.tv_sec;
  facts->modify_nanoseconds = st.st_mtim.tv_nsec;
  return 0;
}

int ReadFull(Handle file, std::uint8_t* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  while (*got < size) {
    const ssize_t n = read(Fd(file), buffer + *got, size - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    *got += static_cast<std::size_t>(n);
  }
  return 0;
}

int WriteFull(Handle file, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(Fd(file), data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Owner first: changing it clears set-id bits.
int TakeOver(Handle file, const FileFacts& old, bool times) {
  if (fchown(Fd(file), old.owner, old.group) != 0) return errno;
  if (fchmod(Fd(file), old.mode) != 0) return errno;
  if (times) {
    struct timespec both[2] {};
    both[0].tv_sec = old.access_seconds;
    both[0].tv_nsec = old.access_nanoseconds;
    both[1].tv_sec = old.modify_seconds;
    both[1].tv_nsec = old.modify_nanoseconds;
    if (futimens(Fd(file), both) != 0) return errno;
  }
  return 0;
}

int Sync(Handle file) { return fsync(Fd(file)) != 0 ? errno : 0; }

int Close(Handle file) { return close(Fd(file)) != 0 ? errno : 0; }

int Link(Handle folder, const char* from, const char* to) {
  return linkat(Fd(folder), from, Fd(folder), to, 0) != 0 ? errno : 0;
}

int Rename(Handle folder, const char* from, const char* to) {
  return renameat(Fd(folder), from, Fd(folder), to) != 0 ? errno : 0;
}

int Remove(Handle folder, const char* name) { return unlinkat(Fd(folder), name, 0) != 0 ? errno : 0; }

long ProcessId() { return static_cast<long>(getpid()); }

bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

int WriteStandard(int fd, const char* data, std::size_t size) {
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

bool IsNameTaken(int error) { return error == EEXIST; }

bool IsLinkRefused(int error) {
  return error == EPERM || error == EMLINK || error == EOPNOTSUPP || error == ENOSYS;
}

int NameTakenError() { return EEXIST; }
int NotRegularFileError() { return EINVAL; }

const char* ErrorText(int error) { return std::strerror(error); }

namespace {

// The name that /etc/passwd or /etc/group gives `id` (lines "name:password:id:..."), or the
// number. trophix is linked statically, where the C library's user and group lookups (NSS)
// cannot work; the local files name the users a sysop's folder belongs to.
std::string NameOf(const char* table, unsigned id) {
  std::string text;
  const int fd = open(table, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char block[4096];
    for (;;) {
      const ssize_t n = read(fd, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || text.size() > (1u << 20)) break;
      text.append(block, static_cast<std::size_t>(n));
    }
    close(fd);
  }
  const std::string number = std::to_string(id);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos || first == 0) continue;
    const std::size_t third = line.find(':', second + 1);
    if (line.substr(second + 1, third == std::string_view::npos ? third : third - second - 1) == number)
      return std::string(line.substr(0, first));
  }
  return number;
}

}  // namespace

OwnerRefusal ExplainOwnerRefusal(int error, const FileFacts& facts) {
  OwnerRefusal refusal;
  const uid_t me = geteuid();
  if (error != EPERM || me == 0) return refusal;
  if (facts.owner != me) {
    refusal.why = OwnerRefusal::Why::OtherUser;
    refusal.name = NameOf("/etc/passwd", facts.owner);
    return refusal;
  }
  std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr) > 0 ? getgroups(0, nullptr) : 0));
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  bool mine = facts.group == getegid();
  for (int i = 0; i < count && !mine; ++i) mine = groups[static_cast<std::size_t>(i)] == facts.group;
  if (mine) return refusal;
  refusal.why = OwnerRefusal::Why::ForeignGroup;
  refusal.name = NameOf("/etc/group", facts.group);
  return refusal;
}

int OpenFolderReader(const char* path, FolderReader* reader) {
  DIR* dir = opendir(path);
  if (dir == nullptr) return errno;
  reader->folder = dir;
  reader->entry = nullptr;
  return 0;
}

bool NextEntry(FolderReader* reader, std::string_view* name, int* error) {
  errno = 0;
  const dirent* entry = readdir(static_cast<DIR*>(reader->folder));
  reader->entry = entry;
  if (entry == nullptr) {
    *error = errno;
    return false;
  }
  *name = entry->d_name;
  return true;
}

// DT_UNKNOWN asks the file system, without following a symlink.
EntryKind KindOfEntry(const FolderReader& reader) {
  const auto* entry = static_cast<const dirent*>(reader.entry);
  unsigned char type = entry->d_type;
  if (type == DT_UNKNOWN) {
    struct stat st {};
    if (fstatat(dirfd(static_cast<DIR*>(reader.folder)), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      return EntryKind::Other;
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    return EntryKind::Other;
  }
  if (type == DT_REG) return EntryKind::File;
  if (type == DT_DIR) return EntryKind::Folder;
  return EntryKind::Other;
}

void CloseFolderReader(FolderReader* reader) {
  if (reader->folder != nullptr) closedir(static_cast<DIR*>(reader->folder));
  reader->folder = nullptr;
  reader->entry = nullptr;
}

}  // namespace system_files
