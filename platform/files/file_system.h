// The system's file calls under the file services (services/files_*.cpp): everything they
// know of the operating system. file_system_posix.cpp implements it for POSIX systems,
// file_system_win32.cpp over Win32 handles for Windows; keep the two in step.
//
// A failed call comes back as a value: a portable SysError, which the services' error table
// turns into the numbers callers see, and the native number behind it (errno on POSIX,
// GetLastError() on Windows), whose text is what the sysop reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The system errors the file services tell apart. kNone must stay 0: the services' table
// pads its lists with it.
enum class SysError : std::uint8_t {
  kNone,
  kNotFound,            // ENOENT
  kNotFolder,           // ENOTDIR
  kLinkLoop,            // ELOOP
  kTooManyOpenFiles,    // EMFILE
  kFileTableFull,       // ENFILE
  kAccessDenied,        // EACCES
  kNotPermitted,        // EPERM
  kIsFolder,            // EISDIR
  kBusy,                // EBUSY
  kBadHandle,           // EBADF
  kCrossDevice,         // EXDEV
  kNameTooLong,         // ENAMETOOLONG
  kNoSpace,             // ENOSPC
  kQuotaExceeded,       // EDQUOT
  kFileTooLarge,        // EFBIG
  kWouldBlock,          // EAGAIN
  kDeadlock,            // EDEADLK
  kProgramBusy,         // ETXTBSY
  kReadOnlyFileSystem,  // EROFS
  kNoDeviceOrAddress,   // ENXIO
  kNoDevice,            // ENODEV
  kNoMedium,            // ENOMEDIUM
  kWrongMedium,         // EMEDIUMTYPE
  kIoError,             // EIO
  kNotSeekable,         // ESPIPE
  kExists,              // EEXIST
  // Only Windows tells these apart (the POSIX side never gives them).
  kSharingViolation,    // ERROR_SHARING_VIOLATION
  kLockViolation,       // ERROR_LOCK_VIOLATION
  kInvalidDrive,        // ERROR_INVALID_DRIVE
  kBadName,             // ERROR_INVALID_NAME, and a name that is not UTF-8
  kWriteFault,          // ERROR_WRITE_FAULT
  kOther,               // anything else; the native number still gives the text
};

struct SysFailure {
  SysError error = SysError::kNone;
  int native = 0;  // errno on POSIX, GetLastError() on Windows
};

inline bool Failed(const SysFailure& failure) { return failure.error != SysError::kNone; }

// `error` with the system's own number for it, for a condition the caller finds itself
// (kIsFolder reads "Is a directory").
SysFailure FailureOf(SysError error);
// The system's words for the failure: "No space left on device".
std::string FailureText(const SysFailure& failure);

// An open file: a descriptor on POSIX, a HANDLE on Windows; -1 is none on both.
struct SysFile {
  std::intptr_t native = -1;
};

inline bool IsOpen(SysFile file) { return file.native != -1; }

// Files are never inherited by child programs, never become a controlling terminal and
// never wait to open (a pipe without a writer fails instead of waiting).
enum OpenFlags : unsigned {
  kOpenRead = 1u << 0,
  kOpenWrite = 1u << 1,
  kOpenCreateNew = 1u << 2,  // make it; kExists when the name is taken
};

struct OpenResult {
  SysFile file;
  SysFailure failure;
};

// `flags` from OpenFlags. A new file gets read and write for everybody, less the umask.
OpenResult OpenPath(const std::string& path, unsigned flags);
// Creates a file of its own beside `target` (its name ends up in `temp_path`), readable and
// writable by the owner only. The program holds it until it closes it: RemoveStaleTemps
// leaves a held one alone.
OpenResult CreateTempBeside(const std::string& target, std::string& temp_path);
// Removes the files CreateTempBeside made for `target` that no running program holds any
// more (left by a save that was killed): only this user's regular files with such a name.
// Failures are ignored; a file that stays does no harm.
void RemoveStaleTemps(const std::string& target);
// The file is released even when closing reports a failure.
SysFailure Close(SysFile file);

struct CountResult {
  std::size_t count = 0;
  SysFailure failure;
};

// Reads `size` bytes; fewer only at the end of the file.
CountResult ReadAll(SysFile file, void* buffer, std::size_t size);
// Writes all `size` bytes; fewer (without a failure) when the system takes no more.
CountResult WriteAll(SysFile file, const void* buffer, std::size_t size);

struct PositionResult {
  std::uint64_t position = 0;
  SysFailure failure;
};

PositionResult SeekTo(SysFile file, std::uint64_t position);
PositionResult CurrentPosition(SysFile file);
SysFailure Truncate(SysFile file, std::uint64_t length);
SysFailure Sync(SysFile file);
// Flushes the folder's entries (a rename in it) to the disk; a file system that cannot flush
// a folder is no failure.
SysFailure SyncFolder(const std::string& path);

SysFailure Rename(const std::string& from, const std::string& to);
SysFailure Remove(const std::string& path);

enum class FileKind : std::uint8_t { kFile, kFolder, kLink, kOther };

struct FileInfo {
  FileKind kind = FileKind::kOther;
  std::uint32_t permissions = 0;  // POSIX permission bits (07777)
  // POSIX: the user and group numbers. Windows has none: owner is 0 for a link of the
  // administrators or the system, 1 for this user's (and for anything not a link), 2 for
  // anybody else's; group is 0.
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t size = 0;  // in bytes
};

struct InfoResult {
  FileInfo info;
  SysFailure failure;
};

InfoResult PathInfo(const std::string& path);  // follows links: never kLink
InfoResult LinkInfo(const std::string& path);  // the name itself
InfoResult OpenFileInfo(SysFile file);
// A link (LinkInfo) the file services may follow: one owned by the user running the
// program or by the system's administrator (root). Another user's link could lead a save
// onto any file this user may write.
bool MayFollowLink(const FileInfo& link);

struct PathResult {
  std::string path;
  SysFailure failure;
};

// The path with every link resolved.
PathResult RealPath(const std::string& path);
// The folder an installed program finds its data in (bh_setup's screen library). POSIX:
// `built_for`, the folder the program was built to be installed with (empty for none).
// Windows has no fixed install folder: the folder holding the running program's .exe, where
// the sysop put it with BRIMVALE.SLB beside it (empty if the system does not say).
std::string InstalledDataFolder(const char* built_for);
// The separator the system's own folder names show, for names told to the sysop.
#ifdef _WIN32
inline constexpr char kFolderSeparator = '\\';
#else
inline constexpr char kFolderSeparator = '/';
#endif
// Whether this process may write the file, by its effective user.
SysFailure CheckWritable(const std::string& path);
// Gives `file` the owner and group of `from` where the system lets this process (root) and
// they are not the process's own already; otherwise nothing.
SysFailure CopyOwner(SysFile file, const FileInfo& from);
SysFailure SetPermissions(SysFile file, std::uint32_t permissions);
// The permission bits a new data file gets: 0644 less the umask.
std::uint32_t NewFilePermissions();

struct FolderList {
  void* native = nullptr;
};

struct FolderListResult {
  FolderList list;
  SysFailure failure;
};

FolderListResult OpenFolderList(const std::string& path);
// The next name in the folder ("." and ".." included), valid until the next call; false at
// the end or when the folder cannot be read further.
bool NextFolderEntry(FolderList& list, std::string_view& name);
void CloseFolderList(FolderList& list);

// While a file operation runs, a write past the process's file size limit fails with
// kFileTooLarge instead of ending the program (SIGXFSZ on POSIX); after the matching
// EndFileOperation the program's own handling is back. Pairs may nest.
void BeginFileOperation();
void EndFileOperation();

}  // namespace platform
