// The file calls on Windows, over Win32 handles: names are UTF-8 turned into UTF-16 for the
// W calls, and nothing goes through the C runtime's files, whose text mode would turn CR LF
// into CR CR LF and stop reading at 0x1A. Failures are GetLastError() numbers translated
// to SysError; the table keeps sharing (32) and lock (33) violations apart, which the C
// runtime's errno merges. Keep the behaviour in step with file_system_posix.cpp (and these files' other halves,
// file_info_win32.cpp and folder_at_win32.cpp, with folder_at_posix.cpp).
#include "platform/files/file_system.h"

#include <io.h>
#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/files/temp_name.h"
#include "platform/files/win32_calls.h"

namespace platform {

using namespace win32;

namespace win32 {

// Not in every Windows SDK's headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

struct ErrorName {
  DWORD native;
  SysError error;
};

constexpr ErrorName kErrors[] = {
    {ERROR_FILE_NOT_FOUND, SysError::kNotFound},
    {ERROR_PATH_NOT_FOUND, SysError::kNotFolder},
    {ERROR_DIRECTORY, SysError::kNotFolder},
    {ERROR_BAD_PATHNAME, SysError::kNotFolder},
    {ERROR_CANT_RESOLVE_FILENAME, SysError::kLinkLoop},
    {ERROR_TOO_MANY_OPEN_FILES, SysError::kTooManyOpenFiles},
    {ERROR_ACCESS_DENIED, SysError::kAccessDenied},
    {ERROR_CANT_ACCESS_FILE, SysError::kAccessDenied},
    {ERROR_CURRENT_DIRECTORY, SysError::kBusy},
    {ERROR_BUSY, SysError::kBusy},
    {ERROR_INVALID_HANDLE, SysError::kBadHandle},
    {ERROR_NOT_SAME_DEVICE, SysError::kCrossDevice},
    {ERROR_FILENAME_EXCED_RANGE, SysError::kNameTooLong},
    {ERROR_INVALID_NAME, SysError::kBadName},
    {ERROR_NO_UNICODE_TRANSLATION, SysError::kBadName},
    {ERROR_DISK_FULL, SysError::kNoSpace},
    {ERROR_HANDLE_DISK_FULL, SysError::kNoSpace},
    {kErrorDiskQuotaExceeded, SysError::kQuotaExceeded},
    {ERROR_FILE_TOO_LARGE, SysError::kFileTooLarge},
    {ERROR_SHARING_VIOLATION, SysError::kSharingViolation},
    {ERROR_LOCK_VIOLATION, SysError::kLockViolation},
    {ERROR_INVALID_DRIVE, SysError::kInvalidDrive},
    {ERROR_WRITE_PROTECT, SysError::kReadOnlyFileSystem},
    {ERROR_BAD_UNIT, SysError::kNoDevice},
    {ERROR_NOT_READY, SysError::kNoMedium},
    {ERROR_NOT_DOS_DISK, SysError::kWrongMedium},
    {ERROR_UNRECOGNIZED_VOLUME, SysError::kWrongMedium},
    {ERROR_WRITE_FAULT, SysError::kWriteFault},
    {ERROR_CRC, SysError::kIoError},
    {ERROR_SEEK, SysError::kIoError},
    {ERROR_SECTOR_NOT_FOUND, SysError::kIoError},
    {ERROR_READ_FAULT, SysError::kIoError},
    {ERROR_GEN_FAILURE, SysError::kIoError},
    {ERROR_IO_DEVICE, SysError::kIoError},
    {ERROR_DISK_CORRUPT, SysError::kIoError},
    {ERROR_FILE_EXISTS, SysError::kExists},
    {ERROR_ALREADY_EXISTS, SysError::kExists},
    {ERROR_INVALID_PARAMETER, SysError::kInvalidArgument},
    {ERROR_TOO_MANY_LINKS, SysError::kTooManyLinks},
    {ERROR_NOT_SUPPORTED, SysError::kNotSupported},
    {ERROR_INVALID_FUNCTION, SysError::kNotSupported},
};

SysFailure FromNative(DWORD native) {
  for (const ErrorName& e : kErrors)
    if (e.native == native) return {e.error, static_cast<int>(native)};
  return {SysError::kOther, static_cast<int>(native)};
}

SysFailure LastError() { return FromNative(GetLastError()); }

SysFailure Checked(BOOL ok) { return ok ? SysFailure{} : LastError(); }

// Names are UTF-8; a name that is not fails as a bad name.
bool Wide(const std::string& utf8, std::wstring& out) {
  out.clear();
  if (utf8.empty()) return true;
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return true;
}

std::string Narrow(const wchar_t* text, int length) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  if (length < 0 && !out.empty()) out.pop_back();  // the terminating NUL
  return out;
}

SysFailure BadName() { return {SysError::kBadName, ERROR_INVALID_NAME}; }

// Windows file times count 100 ns from 1601; FileTime counts from 1970 as on POSIX.
constexpr std::int64_t kUnixEpoch = 116444736000000000LL;

FileTime TimeOf(const FILETIME& t) {
  const std::int64_t ticks = (static_cast<std::int64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) - kUnixEpoch;
  return {ticks / 10000000, ticks % 10000000 * 100};
}

FILETIME FileTimeOf(const FileTime& t) {
  const std::int64_t ticks = t.seconds * 10000000 + t.nanoseconds / 100 + kUnixEpoch;
  FILETIME out;
  out.dwLowDateTime = static_cast<DWORD>(ticks);
  out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return out;
}

FileInfo InfoOfAttributes(DWORD attributes, DWORD size_high, DWORD size_low, const FILETIME& accessed,
                          const FILETIME& modified) {
  FileInfo info;
  info.accessed = TimeOf(accessed);
  info.modified = TimeOf(modified);
  info.owner = kOwnerThisUser;  // only a link's owner is ever looked at (LinkInfo, OpenFileInfo)
  info.size = static_cast<std::uint64_t>(size_high) << 32 | size_low;
  bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.kind = folder ? FileKind::kFolder : (attributes & FILE_ATTRIBUTE_DEVICE) ? FileKind::kOther : FileKind::kFile;
  // The read-only attribute is the one permission Windows files carry: the services' rule
  // "no write bit at all" reads it.
  bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  info.permissions = read_only ? (folder ? 0555 : 0444) : (folder ? 0777 : 0666);
  return info;
}

// A handle on the file or folder itself, following links, for its facts or final path.
HANDLE OpenForFacts(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Makes the names of temporary files made in one run differ: the process's own count.
std::atomic<unsigned> temp_counter{0};

// The owner of the file or link behind `h` (opened with READ_CONTROL) against this process's
// user: the user, or the default owner its new files get (an elevated administrator's files
// may belong to the Administrators group).
std::uint32_t OwnerClass(HANDLE h) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return kOwnerSomebodyElse;
  std::uint32_t result = kOwnerSomebodyElse;
  if (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid)) {
    result = kOwnerAdministrators;
  } else {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      alignas(TOKEN_USER) unsigned char buffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
      DWORD size = 0;
      if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
          EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid))
        result = kOwnerThisUser;
      else if (GetTokenInformation(token, TokenOwner, buffer, sizeof buffer, &size) &&
               EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(buffer)->Owner))
        result = kOwnerThisUser;
      CloseHandle(token);
    }
  }
  LocalFree(descriptor);
  return result;
}

// The link itself, never what it leads to.
HANDLE OpenLinkItself(const std::wstring& path, DWORD access, DWORD share) {
  return CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace win32

SysFailure FailureOf(SysError error) {
  for (const ErrorName& e : kErrors)
    if (e.error == error) return {error, static_cast<int>(e.native)};
  return {error, 0};
}

// The system's words, without the final full stop and line end, as UTF-8.
std::string FailureText(const SysFailure& failure) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(failure.native), 0, reinterpret_cast<wchar_t*>(&text), 0,
                           nullptr);
  std::string out;
  if (n > 0 && text) out = Narrow(text, static_cast<int>(n));
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  if (out.empty()) out = "System error " + std::to_string(failure.native);
  return out;
}

// Shared for reading and writing, as DOS's compatibility mode let other programs of the
// machine at the file; a program holding it without sharing gives a
// sharing violation. Handles are never inherited (no security attributes).
OpenResult OpenPath(const std::string& path, unsigned flags) {
  OpenResult r;
  std::wstring wide;
  if (!Wide(path, wide)) {
    r.failure = BadName();
    return r;
  }
  // Reading the attributes back (the read-only check) needs its own right when writing.
  DWORD access = FILE_READ_ATTRIBUTES;
  if (flags & kOpenRead) access |= GENERIC_READ;
  if (flags & kOpenWrite) access |= GENERIC_WRITE;
  DWORD create = (flags & kOpenCreateNew) ? CREATE_NEW : OPEN_EXISTING;
  HANDLE h = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, create,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    r.failure = LastError();
    return r;
  }
  // Never waiting: a console, port or pipe handle here reads synchronously and would wait
  // for input no key ends. Only files on a disk are taken.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    r.failure = FromNative(ERROR_ACCESS_DENIED);
    return r;
  }
  r.file = FromHandle(h);
  return r;
}

namespace win32 {

// Eight characters nobody guesses in advance: the time, the process and a count.
std::uint64_t TempSeed() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::uint64_t seed = static_cast<std::uint64_t>(now.QuadPart) * 1000000007u;
  seed ^= static_cast<std::uint64_t>(GetCurrentProcessId()) << 40;
  seed += static_cast<std::uint64_t>(temp_counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15u;
  return seed ^ (seed >> 29);
}

// The temporary file is held by its open handle: while any handle is open on it, nobody
// can open it without sharing, which is how RemoveStaleTempsAt tells a held one. The handle
// shares deleting so that the file can be renamed into place (or removed) while it is
// still open, as on POSIX; the system closes it when the program ends, however it ends.
// `prefix` is the folder's path with its separator (or empty), as names in it are given.
OpenResult CreateTempIn(const std::wstring& prefix, const std::string& leaf, std::string& temp_leaf) {
  OpenResult r;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_leaf = internal::TempNameFor(leaf, TempSeed());
    std::wstring wide;
    if (!Wide(temp_leaf, wide)) {
      r.failure = BadName();
      return r;
    }
    HANDLE h = CreateFileW((prefix + wide).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      r.file = FromHandle(h);
      r.failure = {};
      return r;
    }
    r.failure = LastError();
    if (r.failure.error != SysError::kExists) return r;
  }
  return r;
}

}  // namespace win32

// The folder part keeps its separator, or a drive's "C:" of "C:NAME".
OpenResult CreateTempBeside(const std::string& target, std::string& temp_path) {
  std::size_t slash = target.find_last_of("/\\");
  std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
  if (leaf == 0 && target.size() >= 2 && target[1] == ':') leaf = 2;
  const std::string folder = target.substr(0, leaf);
  std::wstring prefix;
  OpenResult r;
  if (!Wide(folder, prefix)) {
    r.failure = BadName();
    return r;
  }
  std::string temp_leaf;
  r = CreateTempIn(prefix, target.substr(leaf), temp_leaf);
  temp_path = folder + temp_leaf;
  return r;
}

SysFailure Close(SysFile file) { return Checked(CloseHandle(Handle(file))); }

CountResult ReadAll(SysFile file, void* buffer, std::size_t size) {
  CountResult r;
  auto* at = static_cast<char*>(buffer);
  while (r.count < size) {
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - r.count, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(Handle(file), at + r.count, want, &got, nullptr)) {
      DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
      r.failure = FromNative(error);
      return r;
    }
    if (got == 0) break;
    r.count += got;
  }
  return r;
}

CountResult WriteAll(SysFile file, const void* buffer, std::size_t size) {
  CountResult r;
  const auto* at = static_cast<const char*>(buffer);
  while (r.count < size) {
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - r.count, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(Handle(file), at + r.count, want, &put, nullptr)) {
      r.failure = LastError();
      return r;
    }
    if (put == 0) break;
    r.count += put;
  }
  return r;
}

PositionResult SeekTo(SysFile file, std::uint64_t position) {
  PositionResult r;
  LARGE_INTEGER to, now;
  to.QuadPart = static_cast<LONGLONG>(position);
  if (!SetFilePointerEx(Handle(file), to, &now, FILE_BEGIN))
    r.failure = LastError();
  else
    r.position = static_cast<std::uint64_t>(now.QuadPart);
  return r;
}

PositionResult CurrentPosition(SysFile file) {
  PositionResult r;
  LARGE_INTEGER zero, now;
  zero.QuadPart = 0;
  if (!SetFilePointerEx(Handle(file), zero, &now, FILE_CURRENT))
    r.failure = LastError();
  else
    r.position = static_cast<std::uint64_t>(now.QuadPart);
  return r;
}

// The end of the file moves, the file position stays (as ftruncate).
SysFailure Truncate(SysFile file, std::uint64_t length) {
  PositionResult at = CurrentPosition(file);
  if (Failed(at.failure)) return at.failure;
  PositionResult end = SeekTo(file, length);
  if (Failed(end.failure)) return end.failure;
  SysFailure failure = Checked(SetEndOfFile(Handle(file)));
  PositionResult back = SeekTo(file, at.position);
  return Failed(failure) ? failure : back.failure;
}

SysFailure Sync(SysFile file) { return Checked(FlushFileBuffers(Handle(file))); }

namespace win32 {

// Replaces an existing file in one step; the call returns once the move is on the disk.
SysFailure MoveOver(const std::wstring& wide_from, const std::wstring& wide_to) {
  if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
  SysFailure failure = LastError();
  // Windows refuses to replace a file another program holds open without sharing its
  // deletion as "access denied", the words of a refusal by rights. Told apart here: the file
  // is in use (86), not a folder this user may not change.
  if (failure.error == SysError::kAccessDenied) {
    HANDLE h = OpenLinkItself(wide_to, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (h != INVALID_HANDLE_VALUE)
      CloseHandle(h);
    else if (GetLastError() == ERROR_SHARING_VIOLATION)
      failure = FromNative(ERROR_SHARING_VIOLATION);
  }
  return failure;
}

}  // namespace win32

SysFailure Rename(const std::string& from, const std::string& to) {
  std::wstring wide_from, wide_to;
  if (!Wide(from, wide_from) || !Wide(to, wide_to)) return BadName();
  return MoveOver(wide_from, wide_to);
}

SysFailure Remove(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, wide)) return BadName();
  return Checked(DeleteFileW(wide.c_str()));
}

namespace win32 {

struct FolderSearch {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data{};
  bool have = false;  // data holds an entry not given out yet
  DWORD error = 0;    // why the listing stopped early, told after the last entry
  std::string name;   // the entry given last
  DWORD attributes = 0;
  DWORD reparse_tag = 0;
};

// `pattern` is the folder's path with "*" after its separator.
FolderListResult ListByPattern(const std::wstring& pattern) {
  FolderListResult r;
  auto* search = new FolderSearch;
  search->find = FindFirstFileW(pattern.c_str(), &search->data);
  if (search->find == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
      delete search;
      r.failure = FromNative(error);
      return r;
    }
  } else {
    search->have = true;  // an empty drive has no entry at all, not even "."
  }
  r.list.native = search;
  return r;
}

}  // namespace win32

FolderListResult OpenFolderList(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, wide)) {
    FolderListResult r;
    r.failure = BadName();
    return r;
  }
  if (!wide.empty() && wide.back() != L'/' && wide.back() != L'\\' && wide.back() != L':') wide += L'\\';
  return ListByPattern(wide + L'*');
}

bool NextFolderEntry(FolderList& list, std::string_view& name) {
  SysFailure ignored;
  return NextFolderEntry(list, name, ignored);
}

bool NextFolderEntry(FolderList& list, std::string_view& name, SysFailure& failure) {
  auto* search = static_cast<FolderSearch*>(list.native);
  if (!search || !search->have) {
    if (search && search->error != 0) failure = FromNative(search->error);
    list.entry = nullptr;
    return false;
  }
  search->name = Narrow(search->data.cFileName);
  search->attributes = search->data.dwFileAttributes;
  search->reparse_tag = search->data.dwReserved0;  // the tag, for a reparse point
  search->have = FindNextFileW(search->find, &search->data) != 0;
  if (!search->have && GetLastError() != ERROR_NO_MORE_FILES) search->error = GetLastError();
  list.entry = search;
  name = search->name;
  return true;
}

FileKind KindOfEntry(const FolderList& list) {
  const auto* search = static_cast<const FolderSearch*>(list.entry);
  if (!search) return FileKind::kOther;
  if (search->attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return IsReparseTagNameSurrogate(search->reparse_tag) ? FileKind::kLink : FileKind::kOther;
  if (search->attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kFolder;
  if (search->attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::kOther;
  return FileKind::kFile;
}

void CloseFolderList(FolderList& list) {
  auto* search = static_cast<FolderSearch*>(list.native);
  if (search) {
    if (search->find != INVALID_HANDLE_VALUE) FindClose(search->find);
    delete search;
  }
  list.native = nullptr;
  list.entry = nullptr;
}

bool LinkRefused(const SysFailure& failure) {
  switch (static_cast<DWORD>(failure.native)) {
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_TOO_MANY_LINKS:
    case ERROR_ACCESS_DENIED:
      return true;
    default:
      return false;
  }
}

SysFailure SetOwner(SysFile, std::uint32_t, std::uint32_t) { return {}; }

SysFailure SetTimes(SysFile file, const FileTime& accessed, const FileTime& modified) {
  const FILETIME access = FileTimeOf(accessed);
  const FILETIME modify = FileTimeOf(modified);
  return Checked(SetFileTime(Handle(file), nullptr, &access, &modify));
}

// SetOwner gives no owner on Windows, so it never fails for one: nothing to explain.
OwnerRefusal ExplainOwnerRefusal(const SysFailure&, const FileInfo&) { return {}; }

// The handles need READ_CONTROL (any opening for reading has it).
bool OwnedByThisUser(SysFile file) { return OwnerClass(Handle(file)) == kOwnerThisUser; }

bool SameOwner(SysFile a, SysFile b) {
  PSID first = nullptr, second = nullptr;
  PSECURITY_DESCRIPTOR first_descriptor = nullptr, second_descriptor = nullptr;
  bool same = GetSecurityInfo(Handle(a), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &first, nullptr, nullptr,
                              nullptr, &first_descriptor) == ERROR_SUCCESS &&
              GetSecurityInfo(Handle(b), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &second, nullptr, nullptr,
                              nullptr, &second_descriptor) == ERROR_SUCCESS &&
              EqualSid(first, second);
  if (first_descriptor) LocalFree(first_descriptor);
  if (second_descriptor) LocalFree(second_descriptor);
  return same;
}

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

std::string ThisUserName() {
  wchar_t name[257];
  DWORD size = 257;
  if (!GetUserNameW(name, &size) || size == 0) return "?";
  return Narrow(name, static_cast<int>(size - 1));
}

// ---- Standard streams ----------------------------------------------------------------------

// The C runtime descriptor's handle: never its text mode, which would add a CR before each LF.
SysFile StandardFile(int fd) {
  const intptr_t native = _get_osfhandle(fd);
  if (native == -1 || native == -2) return SysFile{};  // -2: no stream behind it
  return SysFile{native};
}

namespace {
DWORD saved_output_mode = 0;
void RestoreOutputMode() { SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), saved_output_mode); }
}  // namespace

// A console window that takes the terminal's control sequences (Windows 10 and later):
// the screen is cleared as on a terminal, and the console's own mode comes back at the end.
bool StandardOutputIsTerminal() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!GetConsoleMode(out, &saved_output_mode)) return false;
  if (!SetConsoleMode(out, saved_output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    return false;
  std::atexit(RestoreOutputMode);
  return true;
}

// The OEM code page: the console's bytes, which DOS text was written in.
std::string ConsoleText(const std::string& utf8) {
  std::wstring wide;
  if (utf8.empty() || !Wide(utf8, wide)) return utf8;
  int n = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return utf8;
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

namespace {
int operation_depth = 0;
DWORD saved_error_mode = 0;
}  // namespace

// DOS's critical-error handler, the Windows way: while a file operation
// runs, a drive that is not ready or a disk that is missing fails the call instead of
// putting up the system's message box.
void BeginFileOperation() {
  if (operation_depth++ > 0) return;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &saved_error_mode);
}

void EndFileOperation() {
  if (--operation_depth > 0) return;
  SetThreadErrorMode(saved_error_mode, nullptr);
}

}  // namespace platform
