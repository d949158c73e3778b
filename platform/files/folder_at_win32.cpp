// The Windows file calls inside an opened folder: the folder is held open (and its path
// kept), so that it cannot be renamed or removed while names in it are used.
#include <io.h>
#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/temp_name.h"
#include "platform/files/win32_calls.h"

namespace platform {

using namespace win32;

namespace {

// What a SysFolder holds: the folder's handle, and the path names in it are joined to
// (empty for the current folder, which the programs never change).
struct HeldFolder {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring prefix;  // ends in a separator, or is empty
  HANDLE lock = nullptr;  // the mutex of LockFolder, owned while held
};

HeldFolder* Held(SysFolder folder) { return reinterpret_cast<HeldFolder*>(folder.native); }

// `leaf` in `folder` as a name for the W calls; false when it is not UTF-8.
bool NameIn(SysFolder folder, const std::string& leaf, std::wstring& out) {
  if (!Wide(leaf, out)) return false;
  out.insert(0, Held(folder)->prefix);
  return true;
}

FolderResult Holding(HANDLE h, std::wstring prefix) {
  FolderResult r;
  if (h == INVALID_HANDLE_VALUE) {
    r.failure = LastError();
    return r;
  }
  auto* held = new HeldFolder{h, std::move(prefix), nullptr};
  r.folder = SysFolder{reinterpret_cast<std::intptr_t>(held)};
  return r;
}

}  // namespace

FolderResult OpenCurrentFolder() {
  return Holding(CreateFileW(L".", FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                 std::wstring());
}

// The link itself is opened, and refused: a junction or symbolic link is never entered.
FolderResult OpenFolderAt(SysFolder folder, const std::string& leaf) {
  FolderResult r;
  std::wstring wide;
  if (!NameIn(folder, leaf, wide)) {
    r.failure = BadName();
    return r;
  }
  HANDLE h = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    r.failure = LastError();
    return r;
  }
  BY_HANDLE_FILE_INFORMATION facts;
  DWORD refused = 0;
  if (!GetFileInformationByHandle(h, &facts))
    refused = GetLastError();
  else if (facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    refused = ERROR_CANT_RESOLVE_FILENAME;
  else if (!(facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    refused = ERROR_DIRECTORY;
  if (refused != 0) {
    CloseHandle(h);
    r.failure = FromNative(refused);
    return r;
  }
  return Holding(h, wide + L'\\');
}

// A folder the services' name walk found, links on the way followed; like OpenFolderAt's, it
// shares no deleting while held. The current folder is held as OpenCurrentFolder holds it.
FolderResult OpenFolderPath(const std::string& path) {
  if (path == ".") return OpenCurrentFolder();
  FolderResult r;
  std::wstring wide;
  if (!Wide(path, wide)) {
    r.failure = BadName();
    return r;
  }
  HANDLE h = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    r.failure = LastError();
    return r;
  }
  BY_HANDLE_FILE_INFORMATION facts;
  if (!GetFileInformationByHandle(h, &facts) || !(facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    r.failure = FromNative(ERROR_DIRECTORY);
    return r;
  }
  if (wide.back() != L'/' && wide.back() != L'\\' && wide.back() != L':') wide += L'\\';
  return Holding(h, wide);
}

InfoResult OpenFolderInfo(SysFolder folder) {
  InfoResult r;
  BY_HANDLE_FILE_INFORMATION facts;
  if (!GetFileInformationByHandle(Held(folder)->handle, &facts)) {
    r.failure = LastError();
    return r;
  }
  r.info = InfoOfAttributes(facts.dwFileAttributes, facts.nFileSizeHigh, facts.nFileSizeLow, facts.ftLastAccessTime,
                            facts.ftLastWriteTime);
  r.info.device = facts.dwVolumeSerialNumber;
  r.info.inode = (static_cast<std::uint64_t>(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow;
  return r;
}

std::string PathOfFolder(SysFolder folder) {
  PathResult r = FinalPath(Held(folder)->handle);
  return Failed(r.failure) ? std::string() : r.path;
}

// Whether this user may add a file to the folder (its read-only attribute does not stop
// that on Windows).
SysFailure CheckFolderWritable(SysFolder folder) {
  std::wstring wide = Held(folder)->prefix;
  if (wide.empty()) wide = L".";
  HANDLE h = CreateFileW(wide.c_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(h);
  return {};
}

// The held link (opened itself, sharing no deleting) keeps its name naming it, so the name
// followed now leads where the judged link leads: to the file the whole chain ends at.
LinkTarget FollowLink(SysFolder folder, const std::string& leaf, SysFile) {
  LinkTarget r;
  std::wstring wide;
  if (!NameIn(folder, leaf, wide)) {
    r.failure = BadName();
    return r;
  }
  HANDLE h = OpenForFacts(wide);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A link into a folder that is not there leads nowhere, as one to a missing file.
    r.failure = FromNative(error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error);
    return r;
  }
  PathResult final = FinalPath(h);
  CloseHandle(h);
  if (Failed(final.failure)) {
    r.failure = final.failure;
    return r;
  }
  const std::size_t slash = final.path.rfind('/');
  const std::string where = slash == std::string::npos ? "." : final.path.substr(0, slash + 1);
  r.leaf = slash == std::string::npos ? final.path : final.path.substr(slash + 1);
  if (r.leaf.empty()) r.leaf.push_back('.');  // a drive's root
  FolderResult opened = OpenFolderPath(where);
  r.failure = opened.failure;
  r.folder = opened.folder;
  return r;
}

OpenResult CreateTempAt(SysFolder folder, const std::string& leaf, std::string& temp_leaf) {
  return CreateTempIn(Held(folder)->prefix, leaf, temp_leaf);
}

// A leftover is opened without sharing: that fails while its save (or anybody) still has it
// open. The open handle then deletes the very file it looked at (a name swapped in between
// is never touched), and only this user's plain files with one name: not a link, folder or
// device.
void RemoveStaleTempsAt(SysFolder folder, const std::string& leaf) {
  FolderListResult listed = ListOpenFolder(folder);
  if (Failed(listed.failure)) return;
  std::string_view name;
  while (NextFolderEntry(listed.list, name)) {
    if (!IsTempNameFor(name, leaf)) continue;
    std::wstring wide;
    if (!NameIn(folder, std::string(name), wide)) continue;
    HANDLE h = OpenLinkItself(wide, DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, 0);
    if (h == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION facts;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &facts) &&
        !(facts.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        facts.nNumberOfLinks == 1 && OwnerClass(h) == kOwnerThisUser) {
      FILE_DISPOSITION_INFO dispose{};
      dispose.DeleteFile = TRUE;
      SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
    }
    CloseHandle(h);
  }
  CloseFolderList(listed.list);
}

void CloseFolder(SysFolder folder) {
  HeldFolder* held = Held(folder);
  if (held->lock) {
    ReleaseMutex(held->lock);
    CloseHandle(held->lock);
  }
  CloseHandle(held->handle);
  delete held;
}

FolderListResult ListOpenFolder(SysFolder folder) {
  const std::wstring& prefix = Held(folder)->prefix;
  return ListByPattern((prefix.empty() ? std::wstring(L".\\") : prefix) + L'*');
}

// Reading shares reading only (with kOpenShared reading and writing); a new file shares
// nothing. The new file's read-only attribute stands for permissions without a write bit.
OpenResult OpenAt(SysFolder folder, const std::string& leaf, unsigned flags, std::uint32_t permissions) {
  OpenResult r;
  std::wstring wide;
  if (!NameIn(folder, leaf, wide)) {
    r.failure = BadName();
    return r;
  }
  DWORD access = 0;
  if (flags & kOpenRead) access |= GENERIC_READ;
  if (flags & kOpenWrite) access |= GENERIC_WRITE | FILE_READ_ATTRIBUTES;
  DWORD share = 0;
  DWORD create = OPEN_EXISTING;
  DWORD how = FILE_FLAG_OPEN_REPARSE_POINT;
  if (flags & kOpenToJudge) {
    // No access to the data, so nobody's sharing stands in the way; not sharing deleting,
    // so that the name cannot be given to another file while it is held.
    access = READ_CONTROL | FILE_READ_ATTRIBUTES;
    share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    how |= FILE_FLAG_BACKUP_SEMANTICS;
  } else if (flags & kOpenToRemove) {
    access = DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES;  // sharing nothing
  } else if (flags & kOpenCreateNew) {
    create = CREATE_NEW;
    how = (permissions & 0222) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  } else {
    share = (flags & (kOpenWrite | kOpenShared)) ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
  }
  HANDLE h = CreateFileW(wide.c_str(), access, share, nullptr, create, how, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    r.failure = LastError();
  else
    r.file = FromHandle(h);
  return r;
}

SysFailure LinkAt(SysFolder folder, const std::string& from, const std::string& to) {
  std::wstring wide_from, wide_to;
  if (!NameIn(folder, from, wide_from) || !NameIn(folder, to, wide_to)) return BadName();
  return Checked(CreateHardLinkW(wide_to.c_str(), wide_from.c_str(), nullptr));
}

SysFailure RenameAt(SysFolder folder, const std::string& from, const std::string& to) {
  std::wstring wide_from, wide_to;
  if (!NameIn(folder, from, wide_from) || !NameIn(folder, to, wide_to)) return BadName();
  return MoveOver(wide_from, wide_to);
}

SysFailure RemoveAt(SysFolder folder, const std::string& leaf) {
  std::wstring wide;
  if (!NameIn(folder, leaf, wide)) return BadName();
  return Checked(DeleteFileW(wide.c_str()));
}

// The handle deletes the very file it was opened on: a name swapped meanwhile is never
// touched.
SysFailure RemoveOpened(SysFolder, const std::string&, SysFile file) {
  FILE_DISPOSITION_INFO dispose{};
  dispose.DeleteFile = TRUE;
  return Checked(SetFileInformationByHandle(Handle(file), FileDispositionInfo, &dispose, sizeof dispose));
}

// A folder handle cannot be locked (only byte ranges of files can), and opening the folder
// without sharing would keep the game itself out of it. A named mutex stands in for
// flock: named after the folder itself (its volume and file number, whatever path led to
// it), in the Global namespace so that a scheduled task and a console see the same one, and
// let go by the system when the program ends, however it ends. Another user's run makes a
// mutex this user may not open: that too is a holder, waited for.
// A byte far past any data: Windows' byte locks keep others from reading what they cover.
SysFailure TryLock(SysFile file) {
  OVERLAPPED at{};
  at.Offset = 0x7FFFFFFF;
  if (LockFileEx(Handle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return {};
  return LastError();
}

SysFailure LockFolder(SysFolder folder, int wait_milliseconds) {
  HeldFolder* held = Held(folder);
  BY_HANDLE_FILE_INFORMATION facts;
  if (!GetFileInformationByHandle(held->handle, &facts)) return LastError();
  std::wstring name = L"Global\\brimvale-trophix";
  for (DWORD part : {facts.dwVolumeSerialNumber, facts.nFileIndexHigh, facts.nFileIndexLow}) {
    name += L'-';
    for (int shift = 28; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(part >> shift) & 15];
  }
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(wait_milliseconds);
  for (;;) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr && GetLastError() != ERROR_ACCESS_DENIED) return LastError();
    if (mutex != nullptr) {
      const ULONGLONG now = GetTickCount64();
      const DWORD wait = now < until ? static_cast<DWORD>(until - now) : 0;
      const DWORD got = WaitForSingleObject(mutex, wait);
      if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) {
        held->lock = mutex;
        return {};
      }
      CloseHandle(mutex);
      if (got != WAIT_TIMEOUT) return LastError();
      return {SysError::kWouldBlock, WAIT_TIMEOUT};
    }
    if (GetTickCount64() >= until) return {SysError::kWouldBlock, WAIT_TIMEOUT};
    Sleep(10);
  }
}

// RenameAt wrote through; an ordinary user cannot flush a folder here.
SysFailure SyncOpenFolder(SysFolder) { return {}; }

// FAT and network drives without hard links, too many links, or a file this user may not
// link: the copy will do, or fail with its own reason.

}  // namespace platform
