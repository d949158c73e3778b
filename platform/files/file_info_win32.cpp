// What Windows tells of a file, a link or a folder by its name or handle, and the few
// permission calls it has.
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

// The name's own attributes (a link's, not those of what it leads to); false with
// r.failure set.
bool OwnAttributes(const std::string& path, std::wstring& wide, WIN32_FILE_ATTRIBUTE_DATA& data, InfoResult& r) {
  if (!Wide(path, wide)) {
    r.failure = BadName();
    return false;
  }
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    r.failure = LastError();
    return false;
  }
  return true;
}

}  // namespace

InfoResult PathInfo(const std::string& path) {
  InfoResult r;
  std::wstring wide;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!OwnAttributes(path, wide, data, r)) return r;
  DWORD attributes = data.dwFileAttributes;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link: what it leads to.
    HANDLE h = OpenForFacts(wide);
    if (h == INVALID_HANDLE_VALUE) {
      r.failure = LastError();
      return r;
    }
    BY_HANDLE_FILE_INFORMATION facts;
    BOOL ok = GetFileInformationByHandle(h, &facts);
    if (!ok) r.failure = LastError();
    CloseHandle(h);
    if (!ok) return r;
    r.info = InfoOfAttributes(facts.dwFileAttributes, facts.nFileSizeHigh, facts.nFileSizeLow,
                              facts.ftLastAccessTime, facts.ftLastWriteTime);
    return r;
  }
  r.info = InfoOfAttributes(attributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastAccessTime,
                            data.ftLastWriteTime);
  return r;
}

InfoResult LinkInfo(const std::string& path) {
  InfoResult r;
  std::wstring wide;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!OwnAttributes(path, wide, data, r)) return r;
  r.info = InfoOfAttributes(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastAccessTime,
                            data.ftLastWriteTime);
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return r;
  // A symbolic link or junction (a name that stands for another); other reparse points
  // (cloud placeholders, deduplicated files) are the files themselves. The owner says
  // whether the link may be followed.
  HANDLE h = OpenLinkItself(wide, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (h == INVALID_HANDLE_VALUE) {
    r.failure = LastError();
    return r;
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) && IsReparseTagNameSurrogate(tag.ReparseTag)) {
    r.info.kind = FileKind::kLink;
    r.info.owner = OwnerClass(h);
  }
  CloseHandle(h);
  return r;
}

InfoResult OpenFileInfo(SysFile file) {
  InfoResult r;
  SetLastError(NO_ERROR);
  DWORD type = GetFileType(Handle(file));
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    r.failure = LastError();
    return r;
  }
  if (type != FILE_TYPE_DISK) {
    r.info.kind = FileKind::kOther;
    r.info.permissions = 0666;
    return r;
  }
  BY_HANDLE_FILE_INFORMATION facts;
  if (!GetFileInformationByHandle(Handle(file), &facts)) {
    r.failure = LastError();
    return r;
  }
  r.info = InfoOfAttributes(facts.dwFileAttributes, facts.nFileSizeHigh, facts.nFileSizeLow, facts.ftLastAccessTime,
                            facts.ftLastWriteTime);
  r.info.links = facts.nNumberOfLinks;
  r.info.device = facts.dwVolumeSerialNumber;
  r.info.inode = (static_cast<std::uint64_t>(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow;
  // A handle on a link itself (OpenAt): a symbolic link or junction is told as a link, with
  // its owner (the handle has READ_CONTROL) for MayFollowLink. Other reparse points (cloud
  // placeholders, deduplicated files) are the files themselves.
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if ((facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      GetFileInformationByHandleEx(Handle(file), FileAttributeTagInfo, &tag, sizeof tag) &&
      IsReparseTagNameSurrogate(tag.ReparseTag)) {
    r.info.kind = FileKind::kLink;
    r.info.owner = OwnerClass(Handle(file));
  }
  return r;
}

// Windows has no planted-link problem of the POSIX kind (only administrators, or anybody in
// developer mode, may make symbolic links), but the same rule holds: a link of this user or
// of the administrators (the system's root) is followed, anybody else's is not.
bool MayFollowLink(const FileInfo& link) {
  return link.owner == kOwnerThisUser || link.owner == kOwnerAdministrators;
}

namespace win32 {

// The path the handle's file has now, with "/" between the parts, as the services build
// their paths.
PathResult FinalPath(HANDLE h) {
  PathResult r;
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, final_path.data(), static_cast<DWORD>(final_path.size()), VOLUME_NAME_DOS);
  if (n >= final_path.size()) {
    final_path.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, final_path.data(), static_cast<DWORD>(final_path.size()), VOLUME_NAME_DOS);
  }
  if (n == 0) {
    r.failure = LastError();
    return r;
  }
  final_path.resize(n);
  if (final_path.rfind(L"\\\\?\\UNC\\", 0) == 0)
    final_path = L"\\\\" + final_path.substr(8);
  else if (final_path.rfind(L"\\\\?\\", 0) == 0)
    final_path = final_path.substr(4);
  r.path = Narrow(final_path.c_str(), static_cast<int>(final_path.size()));
  for (char& c : r.path)
    if (c == '\\') c = '/';
  return r;
}

}  // namespace win32

PathResult RealPath(const std::string& path) {
  PathResult r;
  std::wstring wide;
  if (!Wide(path, wide)) {
    r.failure = BadName();
    return r;
  }
  HANDLE h = OpenForFacts(wide);
  if (h == INVALID_HANDLE_VALUE) {
    r.failure = LastError();
    return r;
  }
  r = FinalPath(h);
  CloseHandle(h);
  return r;
}

// The folder of bh_setup.exe: a sysop copies the program and BRIMVALE.SLB together, to any
// folder. The build's install folder means nothing on the machine the program runs on.
std::string InstalledDataFolder(const char*) {
  std::wstring module(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (n == 0) return {};
    if (n < module.size()) {
      module.resize(n);
      break;
    }
    module.resize(module.size() * 2);  // cut short: a longer buffer
  }
  const std::size_t slash = module.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  // A drive's root keeps its separator ("C:\").
  module.resize(slash == 2 && module[1] == L':' ? slash + 1 : slash);
  return Narrow(module.c_str(), static_cast<int>(module.size()));
}

// A new file takes the security of its folder, as every new file on Windows does.
bool MayCopyOwner(const FileInfo&) { return true; }
SysFailure CopyOwner(SysFile, const FileInfo&) { return {}; }

// Only the read-only attribute follows the permission bits.
SysFailure SetPermissions(SysFile file, std::uint32_t permissions) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(Handle(file), FileBasicInfo, &basic, sizeof basic)) return LastError();
  DWORD attributes = basic.FileAttributes;
  if ((permissions & 0222) == 0)
    attributes |= FILE_ATTRIBUTE_READONLY;
  else
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (attributes == basic.FileAttributes) return {};
  basic.FileAttributes = attributes;
  return Checked(SetFileInformationByHandle(Handle(file), FileBasicInfo, &basic, sizeof basic));
}

std::uint32_t NewFilePermissions() { return 0666; }

// No user or group numbers: every file and folder counts as this user's (FileInfo).
std::uint32_t ThisUser() { return kOwnerThisUser; }
std::uint32_t ThisUsersGroup() { return 0; }
bool InThisUsersGroups(std::uint32_t) { return true; }
bool UserMayRead(std::uint32_t, const FileInfo&) { return true; }
std::string UserName(std::uint32_t user) { return std::to_string(user); }

}  // namespace platform
