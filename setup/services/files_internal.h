// What the pieces of the file services share; callers use services/files.h.
//   files_errors.cpp   the error numbers (kErrorTable), FileError and the failure text
//   files_names.cpp    DOS names on disk: folders found part by part regardless of case,
//                      wildcards, drive prefixes; FileExists
//   files_handles.cpp  the handle table and the transfers (Open/Close/Read*/Write*/Seek)
//   files_replace.cpp  ReplaceFile
// Every system call goes through platform/file_system.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"
#include "services/files.h"

namespace services::internal {

// Why an operation failed: a condition the system reports or one the operations find
// themselves. Callers only ever see the number kErrorTable gives it.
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
  kInvalidDrive,
  kWriteFault,
  kOther,
};

// Records a failure. `text`, else the system's words for `sys`, else the table's text is
// the reason shown to the sysop.
void Fail(FileServices& files, Why why, std::string_view name, platform::SysFailure sys = {}, const char* text = nullptr);
// Records a failure the system reported, numbered by the table.
void FailSys(FileServices& files, platform::SysFailure sys, std::string_view name);
void ClearError(FileServices& files);
// Adds `more` to the reason of the failure just recorded.
void AppendToFailure(FileServices& files, std::string_view more);
// Adds a line to FileWarnings.
void Warn(FileServices& files, std::string text);

// The system refused for lack of rights (EACCES or EPERM on POSIX).
inline bool Denied(const platform::SysFailure& sys) {
  return sys.error == platform::SysError::kAccessDenied || sys.error == platform::SysError::kNotPermitted;
}

// Frame of every operation: FileError starts at 0, and while the operation runs a file
// growing past the process's size limit fails the write (61) instead of ending the program.
struct OperationFrame {
  explicit OperationFrame(FileServices& files) {
    ClearError(files);
    platform::BeginFileOperation();
  }
  ~OperationFrame() { platform::EndFileOperation(); }
  OperationFrame(const OperationFrame&) = delete;
  OperationFrame& operator=(const OperationFrame&) = delete;
};

// A name split into the folder it lies in (found on disk) and its last part.
struct Where {
  std::string folder;  // "." (the current folder), "/" or a path built from entries on disk
  std::string leaf;    // the last part of the name as written; empty after a final "\"
};

std::string Join(const std::string& folder, std::string_view name);
// Checks the name and walks its folders. On failure records it and returns false.
bool FindFolder(FileServices& files, std::string_view name, Where& where);
// The path of the file `where` names: the entry on disk whatever its letter case, or the
// name as written when there is none. `exists` tells which.
std::string LeafPath(const Where& where, bool& exists);

// A name that is a link is followed only when platform::MayFollowLink allows it; otherwise
// records 75 and returns false. Anything else, a link that leads nowhere too, passes.
bool LinkMayBeFollowed(FileServices& files, const std::string& path, std::string_view name);

// No write permission bit at all: read-only for everybody, root included.
inline bool ReadOnlyMode(std::uint32_t permissions) { return (permissions & 0222) == 0; }

}  // namespace services::internal
