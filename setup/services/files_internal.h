// What the pieces of the file services share; callers use services/files.h.
//   files_errors.cpp   the error numbers (kErrorTable), FileError and the failure text
//   files_names.cpp    DOS names on disk: folders found part by part regardless of case,
//                      wildcards, drive prefixes; FileExists
//   files_handles.cpp  the handle table and the transfers (Open/Close/Read*/Write*/Seek)
//   files_links.cpp    what a name leads to: its folder opened, links judged on what was
//                      opened, the file opened for real only if it is the one judged
//   files_replace.cpp  ReplaceFile
// Every system call goes through platform/file_system.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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
// The entry on disk of the file `where` names, whatever its letter case (into `leaf`), or
// the name as written when there is none: false then.
bool FindLeaf(const Where& where, std::string& leaf);
// The path of the file `where` names, as FindLeaf finds it; `exists` tells which.
std::string LeafPath(const Where& where, bool& exists);

// No write permission bit at all: read-only for everybody, root included.
inline bool ReadOnlyMode(std::uint32_t permissions) { return (permissions & 0222) == 0; }

// ---- What a name leads to (files_links.cpp) ----------------------------------------------

// An opened folder, closed when it goes.
class HeldFolder {
 public:
  HeldFolder() = default;
  explicit HeldFolder(platform::SysFolder folder) : folder_(folder) {}
  HeldFolder(HeldFolder&& other) noexcept : folder_(std::exchange(other.folder_, {})) {}
  HeldFolder& operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
      Close();
      folder_ = std::exchange(other.folder_, {});
    }
    return *this;
  }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder() { Close(); }
  platform::SysFolder get() const { return folder_; }
  void Close() {
    if (platform::IsOpen(folder_)) platform::CloseFolder(folder_);
    folder_ = {};
  }

 private:
  platform::SysFolder folder_;
};

// A name's own folder, opened once, and its last part as spelled on disk.
struct Named {
  HeldFolder folder;
  std::string path;     // the folder's path as the walk built it, for messages
  std::string leaf;
  bool listed = false;  // the folder holds an entry of that name
};

// Walks the name's folders, finds its last part and opens its folder. A name that ends in a
// separator is a folder (75). On failure records it and returns false.
bool FindNamed(FileServices& files, std::string_view name, Named& named);

// Where a name leads after the links that may be followed: the file, judged on the entry
// opened itself, never on a second look at the name.
struct Place {
  HeldFolder moved;  // a link's target folder; not open while the file is in the name's folder
  platform::SysFolder folder;
  std::string path;  // as Named::path, for messages
  std::string leaf;
  bool exists = false;     // `info` tells what the entry is (never a link)
  bool dangling = false;   // the name is a link that leads nowhere: the place is the link's
  platform::FileInfo info;
};

// Follows the name to its file: an entry that is a link is opened itself and followed only
// when platform::MayFollowLink allows it (each link of a chain in turn); another user's link
// records 75, "Link owned by another user, not followed", except that with
// `dangling_allowed` a link that leads nowhere is taken as a missing file in its own place.
bool Resolve(FileServices& files, std::string_view name, const Named& named, Place& place,
             bool dangling_allowed);

// The outcome of opening the judged file for real.
enum class Reopened : std::uint8_t { kOpened, kChanged, kFailed };
// Opens the file Resolve judged for `flags` (shared with other programs as DOS
// files were) and checks that it is that file: kChanged when another file (or a
// link) took its name meanwhile, kFailed with the system's refusal in `sys`.
Reopened OpenJudged(const Place& place, unsigned flags, platform::SysFile& file, platform::SysFailure& sys);

// How many times an operation starts again when the file it judged is swapped under it
// before it opens it; then it fails with FailChanged.
inline constexpr int kJudgeTries = 8;
void FailChanged(FileServices& files, std::string_view name);
// A pipe, socket or device where a game file should be: 75, "Not a regular file".
void FailNotRegular(FileServices& files, std::string_view name);

}  // namespace services::internal
