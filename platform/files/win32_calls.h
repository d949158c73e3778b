// The helpers the Windows file calls share between their three files (not part of the seam).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/files/file_system.h"

namespace platform::win32 {

SysFailure FromNative(DWORD native);
SysFailure LastError();  // from GetLastError()
SysFailure Checked(BOOL ok);
SysFailure BadName();

inline HANDLE Handle(SysFile file) { return reinterpret_cast<HANDLE>(file.native); }
inline SysFile FromHandle(HANDLE h) { return SysFile{reinterpret_cast<std::intptr_t>(h)}; }

// Names are UTF-8; a name that is not fails as a bad name.
bool Wide(const std::string& utf8, std::wstring& out);
std::string Narrow(const wchar_t* text, int length = -1);

// FileInfo.owner on Windows, which has no user numbers: who owns a link, as far as
// MayFollowLink cares.
inline constexpr std::uint32_t kOwnerAdministrators = 0;  // the administrators or the system (root's 0)
inline constexpr std::uint32_t kOwnerThisUser = 1;
inline constexpr std::uint32_t kOwnerSomebodyElse = 2;

FileInfo InfoOfAttributes(DWORD attributes, DWORD size_high, DWORD size_low, const FILETIME& accessed,
                          const FILETIME& modified);
// A handle on the file or folder itself, following links, for its facts or final path.
HANDLE OpenForFacts(const std::wstring& path);
// Who owns the file or link behind `h` (opened with READ_CONTROL): one of kOwner*.
std::uint32_t OwnerClass(HANDLE h);
// The link itself, never what it leads to.
HANDLE OpenLinkItself(const std::wstring& path, DWORD access, DWORD share);
// A new temporary file for `leaf` in the folder whose path (with its separator) is `prefix`.
OpenResult CreateTempIn(const std::wstring& prefix, const std::string& leaf, std::string& temp_leaf);
SysFailure MoveOver(const std::wstring& wide_from, const std::wstring& wide_to);
// The path the handle's file has now, with "/" between the parts.
PathResult FinalPath(HANDLE h);
// `pattern` is the folder's path with "*" after its separator.
FolderListResult ListByPattern(const std::wstring& pattern);

}  // namespace platform::win32
