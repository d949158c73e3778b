#include "services/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "services/screen_lib.h"
#include "services/text_screen.h"

namespace services {
namespace {

// ---------------------------------------------------------------------------------------
// Error numbers
// ---------------------------------------------------------------------------------------

// Why an operation failed: a condition the system reports (by errno) or one the operations
// find themselves. Callers only ever see the number.
enum class Why : std::uint8_t {
  kFileNotFound,
  kPathNotFound,
  kNoFreeHandle,
  kAccessDenied,
  kInvalidHandle,
  kNotSameDevice,
  kBadName,
  kShortWrite,
  kCreateDenied,
  kShortRead,
  kZeroLength,
  kLockViolation,
  kSharingViolation,
  kReadOnlyFile,
  kWriteProtected,
  kInvalidUnit,
  kDriveNotReady,
  kMediaType,
  kDeviceError,
  kOther,
};

struct ErrorRule {
  Why why;
  std::uint16_t number;
  std::array<int, 4> errnos;  // the Linux errors that mean this condition (0: none)
  const char* text;           // the reason shown when no system error is behind it
};

// The one mapping from Linux errors and the operations' own conditions to the numbers
// callers see. ENOENT means a missing file only once the folder is known to exist: the
// folder walk reports a missing folder on the way itself (76). Errors not listed are 127.
constexpr ErrorRule kErrorTable[] = {
    {Why::kFileNotFound, 53, {ENOENT}, "No such file"},
    {Why::kPathNotFound, 76, {ENOTDIR, ELOOP}, "No such folder"},
    {Why::kNoFreeHandle, 78, {EMFILE, ENFILE}, "Too many open files"},
    {Why::kAccessDenied, 75, {EACCES, EPERM, EISDIR, EBUSY}, "Access denied"},
    {Why::kInvalidHandle, 52, {EBADF}, "Not an open file handle"},
    {Why::kNotSameDevice, 74, {EXDEV}, "Not the same device"},
    {Why::kBadName, 64, {ENAMETOOLONG}, "Bad file name (empty or longer than 78 characters)"},
    {Why::kShortWrite, 61, {ENOSPC, EDQUOT, EFBIG}, "Fewer bytes written than given"},
    {Why::kCreateDenied, 67, {}, "Cannot create the file"},
    {Why::kShortRead, 62, {}, "Unexpected end of file"},
    {Why::kZeroLength, 83, {}, "Nothing to transfer"},
    {Why::kLockViolation, 85, {EAGAIN, EDEADLK}, "Lock violation"},
    {Why::kSharingViolation, 86, {ETXTBSY}, "Sharing violation"},
    {Why::kReadOnlyFile, 87, {}, "File is read-only"},
    // Device failures.
    {Why::kWriteProtected, 70, {EROFS}, "Read-only file system"},
    {Why::kInvalidUnit, 68, {ENXIO, ENODEV}, "No such device"},
    {Why::kDriveNotReady, 71, {ENOMEDIUM}, "No medium found"},
    {Why::kMediaType, 72, {EMEDIUMTYPE}, "Wrong medium type"},
    {Why::kDeviceError, 57, {EIO, ESPIPE}, "Input/output error"},
    {Why::kOther, 127, {}, "System error"},
};

const ErrorRule& RuleOf(Why why) {
  for (const ErrorRule& rule : kErrorTable)
    if (rule.why == why) return rule;
  return kErrorTable[std::size(kErrorTable) - 1];
}

Why WhyOfErrno(int error) {
  for (const ErrorRule& rule : kErrorTable)
    for (int e : rule.errnos)
      if (e != 0 && e == error) return rule.why;
  return Why::kOther;
}

// ---------------------------------------------------------------------------------------
// State: FileError, the reason of the last failure and the handle table
// ---------------------------------------------------------------------------------------

// Handles 0 to 4 are the process's standard devices and never ours.
constexpr int kFirstHandle = 5;
constexpr int kHandleSlots = 64;

struct OpenSlot {
  int fd = -1;
  std::string name;  // as the caller wrote it, for failure texts
};

struct FileState {
  std::uint16_t error = 0;
  std::string failure_text;
  std::array<OpenSlot, kHandleSlots> slots;
};

FileState& State() {
  static FileState state;
  return state;
}

void ClearError() {
  State().error = 0;
  State().failure_text.clear();
}

// Frame of every operation: FileError starts at 0, and while the operation runs a file
// growing past the process's size limit fails the write (EFBIG: 61) instead of ending the
// program with SIGXFSZ. The program's own handling is back once the operation returns.
struct OperationFrame {
  struct sigaction saved {};
  OperationFrame() {
    ClearError();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &saved);
  }
  ~OperationFrame() { ::sigaction(SIGXFSZ, &saved, nullptr); }
  OperationFrame(const OperationFrame&) = delete;
  OperationFrame& operator=(const OperationFrame&) = delete;
};

// Records a failure. `sys_error` (an errno) or `text` gives the reason shown to the sysop.
void Fail(Why why, std::string_view name, int sys_error = 0, const char* text = nullptr) {
  FileState& s = State();
  const ErrorRule& rule = RuleOf(why);
  s.error = rule.number;
  s.failure_text.assign(name);
  s.failure_text += ": ";
  s.failure_text += text ? text : sys_error ? std::strerror(sys_error) : rule.text;
}

void FailErrno(int error, std::string_view name) { Fail(WhyOfErrno(error), name, error); }

OpenSlot* SlotOf(FileHandle handle) {
  int i = handle - kFirstHandle;
  if (i < 0 || i >= kHandleSlots) return nullptr;
  OpenSlot& slot = State().slots[static_cast<std::size_t>(i)];
  return slot.fd >= 0 ? &slot : nullptr;
}

// The file's name for failure texts, or the handle's number when it is not open.
std::string HandleName(FileHandle handle) {
  int i = handle - kFirstHandle;
  if (i >= 0 && i < kHandleSlots && State().slots[static_cast<std::size_t>(i)].fd >= 0)
    return State().slots[static_cast<std::size_t>(i)].name;
  return "handle " + std::to_string(handle);
}

// The open slot of `handle`, or nullptr after recording failure 52.
OpenSlot* UseHandle(FileHandle handle) {
  OpenSlot* slot = SlotOf(handle);
  if (!slot) Fail(Why::kInvalidHandle, HandleName(handle));
  return slot;
}

// ---------------------------------------------------------------------------------------
// Names: the original platform's form on a case-sensitive file system
// ---------------------------------------------------------------------------------------

constexpr std::size_t kMaxNameLength = 78;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool HasWildcard(std::string_view s) { return s.find_first_of("?*") != std::string_view::npos; }

// ? is any one character, * any run of characters; letter case does not count.
bool Glob(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// As on the original platform, "NAME.*" also matches "NAME" without an extension, so that
// "*.*" means every file.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (Glob(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return Glob(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

std::string Join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Finds `want` among the entries of `folder` regardless of letter case. Among several
// matches the exact spelling wins, then one of the wanted kind (folder or not), then the
// first in byte order. Returns false when nothing matches; `sys_error` is then set when
// the folder could not be read.
bool FindEntry(const std::string& folder, std::string_view want, bool want_folder, std::string& found,
               int& sys_error) {
  sys_error = 0;
  if (want == "." || want == "..") {
    found.assign(want);
    return true;
  }
  std::string exact = Join(folder, want);
  struct stat st;
  if (::stat(exact.c_str(), &st) == 0 && S_ISDIR(st.st_mode) == want_folder) {
    found.assign(want);
    return true;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    sys_error = errno;
    return false;
  }
  bool have = false;
  int best_rank = -1;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !SameName(name, want)) continue;
    int rank = (name == want ? 2 : 0) + (IsFolder(Join(folder, name)) == want_folder ? 4 : 0);
    if (!have || rank > best_rank || (rank == best_rank && name < found)) {
      found.assign(name);
      best_rank = rank;
      have = true;
    }
  }
  ::closedir(dir);
  return have;
}

// A name split into the Linux folder it lies in (found on disk) and its last part.
struct Where {
  std::string folder;  // "." (the current folder), "/" or a path built from entries on disk
  std::string leaf;    // the last part of the name as written; empty after a final "\"
};

// Checks the name and walks its folders. On failure records it and returns false.
bool FindFolder(std::string_view name, Where& where) {
  if (name.empty() || name.size() > kMaxNameLength || name.find('\0') != std::string_view::npos) {
    Fail(Why::kBadName, name);
    return false;
  }
  // There are no drive letters here: "C:..." names a folder that is not there.
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    Fail(Why::kPathNotFound, name, 0, "No such folder (drive letters are not used on this system)");
    return false;
  }
  where.folder = IsSeparator(name[0]) ? "/" : ".";
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::string_view part = name.substr(start, end - start);
    if (end == name.size()) {
      where.leaf.assign(part);
      return true;
    }
    if (!part.empty()) {
      std::string found;
      int sys_error = 0;
      if (!FindEntry(where.folder, part, true, found, sys_error)) {
        if (sys_error == EACCES || sys_error == EPERM)
          FailErrno(sys_error, name);
        else
          Fail(Why::kPathNotFound, name);
        return false;
      }
      std::string next = Join(where.folder, found);
      if (!IsFolder(next)) {
        Fail(Why::kPathNotFound, name);
        return false;
      }
      where.folder = std::move(next);
    }
    start = end + 1;
  }
}

// The path of the file `where` names: the entry on disk whatever its letter case, or the
// name as written when there is none. `exists` tells which.
std::string LeafPath(const Where& where, bool& exists) {
  std::string found;
  int sys_error = 0;
  exists = FindEntry(where.folder, where.leaf, false, found, sys_error);
  return Join(where.folder, exists ? found : where.leaf);
}

bool ReadOnlyMode(mode_t mode) { return (mode & 0222) == 0; }

// ---------------------------------------------------------------------------------------
// Transfers
// ---------------------------------------------------------------------------------------

int OpenRetry(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Reads up to `size` bytes; stops early only at the end of the file. Returns 0 or an errno.
int ReadAll(int fd, void* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  auto* at = static_cast<char*>(buffer);
  while (got < size) {
    ssize_t n = ::read(fd, at + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

// Writes all `size` bytes unless the system refuses. Returns 0 or an errno; `put` < size
// with 0 means the system took no more bytes.
int WriteAll(int fd, const void* buffer, std::size_t size, std::size_t& put) {
  put = 0;
  const auto* at = static_cast<const char*>(buffer);
  while (put < size) {
    ssize_t n = ::write(fd, at + put, size - put);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    put += static_cast<std::size_t>(n);
  }
  return 0;
}

// Positions are unsigned 32-bit offsets from the start of the file.
bool SeekTo(const OpenSlot& slot, std::uint32_t position) {
  if (::lseek(slot.fd, static_cast<off_t>(position), SEEK_SET) < 0) {
    FailErrno(errno, slot.name);
    return false;
  }
  return true;
}

void ReadExactly(const OpenSlot& slot, void* buffer, std::size_t size) {
  std::size_t got = 0;
  if (int e = ReadAll(slot.fd, buffer, size, got))
    FailErrno(e, slot.name);
  else if (got < size)
    Fail(Why::kShortRead, slot.name);
}

void WriteExactly(const OpenSlot& slot, const void* buffer, std::size_t size) {
  std::size_t put = 0;
  if (int e = WriteAll(slot.fd, buffer, size, put))
    FailErrno(e, slot.name);
  else if (put < size)
    Fail(Why::kShortWrite, slot.name);
}

std::uint32_t RecordOffset(std::int32_t number, int length) {
  auto n = static_cast<std::uint32_t>(number);
  auto l = static_cast<std::uint32_t>(length);
  return n * l - l;
}

// A record length the buffer can hold; zero, negative and oversized lengths fail with 83.
bool RecordLengthOk(FileHandle handle, std::size_t buffer_size, int length) {
  if (length <= 0 || static_cast<std::size_t>(length) > buffer_size) {
    Fail(Why::kZeroLength, HandleName(handle), 0,
         length <= 0 ? "Record length is zero" : "Record length exceeds the record's memory");
    return false;
  }
  return true;
}

// Access denied while creating `path`, looked at again: the file is absent (no room for a
// new entry: 67), read-only (87), or something else (75).
void FailCreateDenied(const std::string& path, std::string_view name, int sys_error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    Fail(Why::kCreateDenied, name, sys_error);
  else if (ReadOnlyMode(st.st_mode))
    Fail(Why::kReadOnlyFile, name);
  else
    Fail(Why::kAccessDenied, name, sys_error);
}

// Looks at a file just opened for writing: one without any write permission is read-only
// for everybody, root included. On failure records `read_only` (or the system's error),
// closes fd and returns false.
bool WritableOpen(int fd, std::string_view name, Why read_only, struct stat& st) {
  if (::fstat(fd, &st) != 0) {
    FailErrno(errno, name);
  } else if (ReadOnlyMode(st.st_mode)) {
    Fail(read_only, name, 0, "File is read-only");
  } else {
    return true;
  }
  ::close(fd);
  return false;
}

bool CloseChecked(int fd, std::string_view name) {
  if (::close(fd) != 0 && errno != EINTR) {
    FailErrno(errno, name);
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------------------

int FileExists(std::string_view name) {
  OperationFrame frame;
  Where where;
  if (!FindFolder(name, where)) return 0;
  if (where.leaf.empty()) {
    Fail(Why::kFileNotFound, name);
    return 0;
  }
  struct stat st;
  if (!HasWildcard(where.leaf) && where.leaf != "." && where.leaf != ".." &&
      ::stat(Join(where.folder, where.leaf).c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    return -1;
  DIR* dir = ::opendir(where.folder.c_str());
  if (!dir) {
    FailErrno(errno, name);
    return 0;
  }
  bool any = false;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view entry_name = entry->d_name;
    if (!MatchesPattern(where.leaf, entry_name)) continue;
    // Folders never match; neither does a link that leads nowhere.
    if (::stat(Join(where.folder, entry_name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      any = true;
      break;
    }
  }
  ::closedir(dir);
  if (any) return -1;
  Fail(Why::kFileNotFound, name, 0, "No matching file");
  return 0;
}

void OpenFile(std::string_view name, FileHandle& handle) {
  OperationFrame frame;
  handle = -1;
  Where where;
  if (!FindFolder(name, where)) return;
  if (where.leaf.empty()) {
    Fail(Why::kAccessDenied, name, EISDIR);
    return;
  }
  bool exists = false;
  std::string path = LeafPath(where, exists);
  if (!exists) {
    Fail(Why::kFileNotFound, name, ENOENT);
    return;
  }
  int index = 0;
  while (index < kHandleSlots && State().slots[static_cast<std::size_t>(index)].fd >= 0) ++index;
  if (index == kHandleSlots) {
    Fail(Why::kNoFreeHandle, name);
    return;
  }
  int fd = OpenRetry(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    FailErrno(errno, name);
    return;
  }
  struct stat st;
  if (!WritableOpen(fd, name, Why::kAccessDenied, st)) return;
  OpenSlot& slot = State().slots[static_cast<std::size_t>(index)];
  slot.fd = fd;
  slot.name.assign(name);
  handle = static_cast<FileHandle>(kFirstHandle + index);
}

void CreateEmptyFile(std::string_view name) {
  OperationFrame frame;
  Where where;
  if (!FindFolder(name, where)) return;
  if (where.leaf.empty()) {
    Fail(Why::kAccessDenied, name, EISDIR);
    return;
  }
  bool exists = false;
  std::string path = LeafPath(where, exists);
  int fd = -1;
  if (!exists) {
    fd = OpenRetry(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) {
      if (errno == EACCES || errno == EPERM)
        FailCreateDenied(path, name, errno);
      else
        FailErrno(errno, name);
      return;
    }
  }
  if (fd < 0) {
    // Existing file: check it before cutting it.
    fd = OpenRetry(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      if (errno == EACCES || errno == EPERM)
        FailCreateDenied(path, name, errno);
      else
        FailErrno(errno, name);
      return;
    }
    struct stat st;
    if (!WritableOpen(fd, name, Why::kReadOnlyFile, st)) return;
    if (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
      FailErrno(errno, name);
      ::close(fd);
      return;
    }
  }
  CloseChecked(fd, name);
}

void CloseFile(FileHandle handle) {
  OperationFrame frame;
  OpenSlot* slot = UseHandle(handle);
  if (!slot) return;
  int fd = slot->fd;
  std::string name = std::move(slot->name);
  *slot = OpenSlot{};
  // Linux releases the descriptor even when close reports an error.
  CloseChecked(fd, name);
}

std::string ReadLine(FileHandle handle, std::string& scratch) {
  OperationFrame frame;
  const std::size_t capacity = scratch.size();
  if (capacity == 0) {
    Fail(Why::kZeroLength, HandleName(handle), 0, "Line buffer has no room");
    return {};
  }
  OpenSlot* slot = UseHandle(handle);
  if (!slot) return {};
  off_t start = ::lseek(slot->fd, 0, SEEK_CUR);
  if (start < 0) {
    FailErrno(errno, slot->name);
    return {};
  }
  std::size_t n = 0;
  if (int e = ReadAll(slot->fd, scratch.data(), capacity, n)) {
    FailErrno(e, slot->name);
    return {};
  }
  if (n == 0) {
    Fail(Why::kShortRead, slot->name, 0, "End of file");
    return {};
  }
  std::string_view got(scratch.data(), n);
  std::size_t cr = got.find('\r');
  std::string line(cr == std::string_view::npos ? got : got.substr(0, cr));
  if (cr != std::string_view::npos) {
    // The byte after the carriage return is taken as the line feed without looking at it.
    if (::lseek(slot->fd, start + static_cast<off_t>(cr) + 2, SEEK_SET) < 0) {
      FailErrno(errno, slot->name);
      return {};
    }
  }
  if (!line.empty() && line.back() == '\x1A') line.pop_back();
  if (cr == std::string_view::npos && n == capacity)
    Fail(Why::kZeroLength, slot->name, 0, "Line too long");
  return line;
}

void ReadBytes(FileHandle handle, std::string& text) {
  OperationFrame frame;
  if (text.empty()) {
    Fail(Why::kZeroLength, HandleName(handle));
    return;
  }
  if (OpenSlot* slot = UseHandle(handle)) ReadExactly(*slot, text.data(), text.size());
}

void ReadValue(FileHandle handle, std::uint32_t& value, int count) {
  OperationFrame frame;
  if (count <= 0 || count > 4) {
    Fail(Why::kZeroLength, HandleName(handle), 0,
         count == 0 ? "Nothing to transfer" : "Byte count does not fit the variable");
    return;
  }
  OpenSlot* slot = UseHandle(handle);
  if (!slot) return;
  std::array<std::uint8_t, 4> bytes;
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  ReadExactly(*slot, bytes.data(), static_cast<std::size_t>(count));
  // Bytes that did not arrive keep their old value.
  value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(i)]) << (8 * i);
}

void ReadRecord(FileHandle handle, std::span<std::uint8_t> record, std::int32_t number, int length) {
  OperationFrame frame;
  if (!RecordLengthOk(handle, record.size(), length)) return;
  OpenSlot* slot = UseHandle(handle);
  if (!slot || !SeekTo(*slot, RecordOffset(number, length))) return;
  ReadExactly(*slot, record.data(), static_cast<std::size_t>(length));
}

void WriteText(FileHandle handle, std::string_view text) {
  OperationFrame frame;
  if (text.empty()) {
    Fail(Why::kZeroLength, HandleName(handle));
    return;
  }
  if (OpenSlot* slot = UseHandle(handle)) WriteExactly(*slot, text.data(), text.size());
}

void WriteRecord(FileHandle handle, std::span<const std::uint8_t> record, std::int32_t number, int length) {
  OperationFrame frame;
  if (!RecordLengthOk(handle, record.size(), length)) return;
  OpenSlot* slot = UseHandle(handle);
  if (!slot || !SeekTo(*slot, RecordOffset(number, length))) return;
  WriteExactly(*slot, record.data(), static_cast<std::size_t>(length));
}

void SeekFile(FileHandle handle, std::int32_t position) {
  OperationFrame frame;
  if (OpenSlot* slot = UseHandle(handle)) SeekTo(*slot, static_cast<std::uint32_t>(position));
}

void ReplaceFile(std::string_view name, std::string_view content) {
  OperationFrame frame;
  Where where;
  if (!FindFolder(name, where)) return;
  if (where.leaf.empty()) {
    Fail(Why::kAccessDenied, name, EISDIR);
    return;
  }
  bool exists = false;
  std::string target = LeafPath(where, exists);
  std::string folder = where.folder;
  struct stat old{};
  exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    // A link is followed: the file it leads to is replaced, in that file's own folder.
    struct stat link;
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char* real = ::realpath(target.c_str(), nullptr);
      if (!real) {
        FailErrno(errno, name);
        return;
      }
      target = real;
      std::free(real);
      std::size_t slash = target.rfind('/');
      folder = slash == 0 ? "/" : target.substr(0, slash);
    }
    if (!S_ISREG(old.st_mode)) {
      Fail(Why::kAccessDenied, name, S_ISDIR(old.st_mode) ? EISDIR : 0, "Not a regular file");
      return;
    }
    if (ReadOnlyMode(old.st_mode)) {
      Fail(Why::kReadOnlyFile, name);
      return;
    }
    // The rename needs only the folder's permission: a file this user may not write is
    // not replaced either.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      FailErrno(errno, name);
      return;
    }
  }
  std::string leaf = target.substr(target.rfind('/') + 1);
  std::string temp = Join(folder, "." + leaf + ".XXXXXX");
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM)
      Fail(exists ? Why::kAccessDenied : Why::kCreateDenied, name, errno);
    else
      FailErrno(errno, name);
    return;
  }
  auto give_up = [&](int error, Why why) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    if (error)
      FailErrno(error, name);
    else
      Fail(why, name);
  };
  std::size_t put = 0;
  if (int e = WriteAll(fd, content.data(), content.size(), put)) return give_up(e, Why::kOther);
  if (put < content.size()) return give_up(0, Why::kShortWrite);
  mode_t mode;
  if (exists) {
    mode = old.st_mode & 07777;
    // Only root can give the file back to its owner; do it before fchmod, which it would undo.
    if (::geteuid() == 0 && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
      return give_up(errno, Why::kOther);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0644 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) return give_up(errno, Why::kOther);
  if (::fsync(fd) != 0) return give_up(errno, Why::kOther);
  int closing = fd;
  fd = -1;
  if (::close(closing) != 0 && errno != EINTR) return give_up(errno, Why::kOther);
  if (::rename(temp.c_str(), target.c_str()) != 0) return give_up(errno, Why::kOther);
  // The new name reaches the disk with the folder. File systems that cannot sync a folder
  // say EINVAL; the file is in place either way.
  int dir = OpenRetry(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    FailErrno(errno, name);
    return;
  }
  if (::fsync(dir) != 0 && errno != EINVAL) FailErrno(errno, name);
  ::close(dir);
}

int LastFailed() { return State().error != 0 ? -1 : 0; }

int LastErrorNumber() { return State().error; }

std::string LastFailureText() { return State().failure_text; }

void FatalStop(int code, std::string_view what) {
  if (code == 1) {
    ClearScreen();
    std::string text(kGameBaseName);
    text += ".SLB file does not exist and is needed to run.";
    PutText(text, 1, 1, MakeAttribute(7, 0));
    EndProgram(0, nullptr);
  }
  std::string line = "bh_setup: ";
  line += what;
  if (!State().failure_text.empty()) {
    line += ": ";
    line += State().failure_text;
  }
  EndProgram(0, line.c_str());
}

void ResetFileServices() {
  FileState& s = State();
  for (OpenSlot& slot : s.slots) {
    if (slot.fd >= 0) ::close(slot.fd);
    slot = OpenSlot{};
  }
  ClearError();
}

}  // namespace services
