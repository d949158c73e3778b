// trophix's file calls on Windows, over Win32 handles (no C runtime files: their text mode
// would change the bytes). Error numbers are GetLastError() values. Keep the behaviour in
// step with system_files_posix.cpp.
//
// Windows has no calls relative to an open folder: the folder handle is the current
// folder, which trophix never changes, and names are taken relative to it. Renames are
// written through to the disk when they return (MOVEFILE_WRITE_THROUGH), which is what the
// POSIX side gets from flushing the folder; flushing a folder handle is therefore nothing.
#include "system_files.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace system_files {
namespace {

HANDLE H(Handle h) { return reinterpret_cast<HANDLE>(h); }

int Opened(HANDLE h, Handle* out) {
  if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  *out = reinterpret_cast<Handle>(h);
  return 0;
}

int Checked(BOOL ok) { return ok ? 0 : static_cast<int>(GetLastError()); }

// Names are UTF-8 (as the folder scan gives them).
std::wstring Wide(const char* utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
  out.resize(out.size() - 1);
  return out;
}

std::string Narrow(const wchar_t* text, UINT code_page) {
  int n = WideCharToMultiByte(code_page, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.pop_back();
  return out;
}

bool IsFolderHandle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION facts;
  return GetFileInformationByHandle(h, &facts) && (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows file times count 100 ns from 1601; the facts count from 1970 as on POSIX.
constexpr std::int64_t kUnixEpoch = 116444736000000000LL;

void PutTime(const FILETIME& t, std::int64_t* seconds, std::int64_t* nanoseconds) {
  std::int64_t ticks = (static_cast<std::int64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) - kUnixEpoch;
  *seconds = ticks / 10000000;
  *nanoseconds = ticks % 10000000 * 100;
}

FILETIME TimeOf(std::int64_t seconds, std::int64_t nanoseconds) {
  std::int64_t ticks = seconds * 10000000 + nanoseconds / 100 + kUnixEpoch;
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(ticks);
  t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return t;
}

struct FolderSearch {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW next{};
  bool have_next = false;
  DWORD error = 0;       // why the listing stopped early, told after the last entry
  std::string name;      // the entry given last
  DWORD attributes = 0;  // its attributes
};

}  // namespace

int OpenCurrentFolder(Handle* folder) {
  return Opened(CreateFileW(L".", FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                folder);
}

// The link itself, never what it leads to.
int OpenToRead(Handle, const char* name, Handle* file) {
  return Opened(CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                file);
}

// Fails when the name is taken, by a link too. The new file takes the folder's security.
// TakeOver reads its attributes back, a right of its own beside writing.
int CreateNew(Handle, const char* name, Handle* file) {
  return Opened(CreateFileW(Wide(name).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr),
                file);
}

// The read-only attribute is the only permission a Windows file carries here: mode 0444
// or 0666, no owner.
int ReadFacts(Handle file, FileFacts* facts) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(H(file), &info)) return static_cast<int>(GetLastError());
  facts->regular = GetFileType(H(file)) == FILE_TYPE_DISK &&
                   !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  facts->owner = 0;
  facts->group = 0;
  facts->mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  PutTime(info.ftLastAccessTime, &facts->access_seconds, &facts->access_nanoseconds);
  PutTime(info.ftLastWriteTime, &facts->modify_seconds, &facts->modify_nanoseconds);
  return 0;
}

int ReadFull(Handle file, std::uint8_t* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  while (*got < size) {
    DWORD n = 0;
    if (!ReadFile(H(file), buffer + *got, static_cast<DWORD>(std::min<std::size_t>(size - *got, 1u << 30)), &n,
                  nullptr)) {
      DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
      return static_cast<int>(error);
    }
    if (n == 0) break;
    *got += n;
  }
  return 0;
}

int WriteFull(Handle file, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    if (!WriteFile(H(file), data + done, static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30)), &n,
                   nullptr))
      return static_cast<int>(GetLastError());
    if (n == 0) return ERROR_DISK_FULL;
    done += n;
  }
  return 0;
}

// No owner to give: the read-only attribute and, with `times`, the times.
int TakeOver(Handle file, const FileFacts& old, bool times) {
  if (times) {
    FILETIME access = TimeOf(old.access_seconds, old.access_nanoseconds);
    FILETIME modify = TimeOf(old.modify_seconds, old.modify_nanoseconds);
    if (!SetFileTime(H(file), nullptr, &access, &modify)) return static_cast<int>(GetLastError());
  }
  if ((old.mode & 0222) == 0) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(H(file), FileBasicInfo, &basic, sizeof basic))
      return static_cast<int>(GetLastError());
    basic.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (!SetFileInformationByHandle(H(file), FileBasicInfo, &basic, sizeof basic))
      return static_cast<int>(GetLastError());
  }
  return 0;
}

int Sync(Handle file) {
  if (IsFolderHandle(H(file))) return 0;
  return Checked(FlushFileBuffers(H(file)));
}

int Close(Handle file) { return Checked(CloseHandle(H(file))); }

int Link(Handle, const char* from, const char* to) {
  return Checked(CreateHardLinkW(Wide(to).c_str(), Wide(from).c_str(), nullptr));
}

int Rename(Handle, const char* from, const char* to) {
  return Checked(MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

int Remove(Handle, const char* name) { return Checked(DeleteFileW(Wide(name).c_str())); }

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool IsNameTaken(int error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// FAT and network drives without hard links, too many links, or a file this user may not
// link: the copy will do, or fail with its own reason.
bool IsLinkRefused(int error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_TOO_MANY_LINKS ||
         error == ERROR_ACCESS_DENIED;
}

// TakeOver gives no owner on Windows (a new file takes its folder's security), so it never
// fails for one: nothing to explain.
OwnerRefusal ExplainOwnerRefusal(int, const FileFacts&) { return {}; }

int NameTakenError() { return ERROR_FILE_EXISTS; }
int NotRegularFileError() { return ERROR_INVALID_PARAMETER; }

// The system's words without the final full stop and line end, in the console's code page
// (OEM, the one DOS text was written in), as the rest of the output is bytes for it.
const char* ErrorText(int error) {
  static std::string text;
  wchar_t* message = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  text = n > 0 && message ? Narrow(message, CP_OEMCP) : std::string();
  if (message) LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) text = "System error " + std::to_string(error);
  return text.c_str();
}

int OpenFolderReader(const char* path, FolderReader* reader) {
  std::wstring pattern = Wide(path);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  auto* search = new FolderSearch;
  search->find = FindFirstFileW(pattern.c_str(), &search->next);
  if (search->find == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
      delete search;
      return static_cast<int>(error);
    }
  } else {
    search->have_next = true;
  }
  reader->folder = search;
  reader->entry = nullptr;
  return 0;
}

bool NextEntry(FolderReader* reader, std::string_view* name, int* error) {
  auto* search = static_cast<FolderSearch*>(reader->folder);
  if (!search->have_next) {
    reader->entry = nullptr;
    *error = static_cast<int>(search->error);
    return false;
  }
  search->name = Narrow(search->next.cFileName, CP_UTF8);
  search->attributes = search->next.dwFileAttributes;
  search->have_next = FindNextFileW(search->find, &search->next) != 0;
  if (!search->have_next && GetLastError() != ERROR_NO_MORE_FILES) search->error = GetLastError();
  reader->entry = search;
  *name = search->name;
  return true;
}

// A link (reparse point) is never a file or folder here, as a symlink is not on POSIX.
EntryKind KindOfEntry(const FolderReader& reader) {
  const auto* search = static_cast<const FolderSearch*>(reader.folder);
  if (search->attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Other;
  if (search->attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
  if (search->attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
  return EntryKind::File;
}

void CloseFolderReader(FolderReader* reader) {
  auto* search = static_cast<FolderSearch*>(reader->folder);
  if (search) {
    if (search->find != INVALID_HANDLE_VALUE) FindClose(search->find);
    delete search;
  }
  reader->folder = nullptr;
  reader->entry = nullptr;
}

namespace {
DWORD saved_output_mode = 0;
void RestoreOutputMode() { SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), saved_output_mode); }
}  // namespace

// A console window that takes the terminal's control sequences (Windows 10 and later):
// the screen is cleared as on a terminal, and the console's own mode comes back at the end.
bool OutputIsTerminal() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!GetConsoleMode(out, &saved_output_mode)) return false;
  if (!SetConsoleMode(out, saved_output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    return false;
  std::atexit(RestoreOutputMode);
  return true;
}

// The bytes as given, to the C runtime descriptor's handle: never its text mode, which
// would add a CR before each LF.
int WriteStandard(int fd, const char* data, std::size_t size) {
  const intptr_t native = _get_osfhandle(fd);
  if (native == -1 || native == -2) return ERROR_INVALID_HANDLE;  // -2: no stream behind it
  const auto h = reinterpret_cast<HANDLE>(native);
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    if (!WriteFile(h, data + done, static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30)), &n, nullptr))
      return static_cast<int>(GetLastError());
    if (n == 0) return ERROR_DISK_FULL;
    done += n;
  }
  return 0;
}

}  // namespace system_files
