// The system's file calls of all three programs: bh_setup's file services
// (services/files_*.cpp), slbtool, and trophix's folder scan and champion file replace.
// Everything they know of the operating system's files is here. file_system_posix.cpp
// implements it for POSIX systems, file_system_win32.cpp over Win32 handles for Windows;
// keep the two in step.
//
// A failed call comes back as a value: a portable SysError, which the programs decide on
// (the services' error table turns it into the numbers callers see), and the native number
// behind it (errno on POSIX, GetLastError() on Windows), whose text is what the sysop reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The system errors the programs tell apart. kNone must stay 0: the services' table pads
// its lists with it.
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
  // Only trophix tells these apart (the services count them as anything else).
  kInvalidArgument,     // EINVAL, ERROR_INVALID_PARAMETER
  kTooManyLinks,        // EMLINK, ERROR_TOO_MANY_LINKS
  kNotSupported,        // EOPNOTSUPP, ENOSYS, ERROR_NOT_SUPPORTED, ERROR_INVALID_FUNCTION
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
  // OpenAt only: to judge a file and maybe remove it (RemoveOpened). Windows: with the
  // right to delete and sharing nothing, so it fails while any program has the file open.
  kOpenToRemove = 1u << 3,
  // OpenAt only: the entry itself, whatever it is (a link, a folder, a pipe, a device),
  // opened for no reading or writing, to judge it (OpenFileInfo, FollowLink) before anything
  // is opened for real. POSIX O_PATH; Windows no access to the data, sharing everything but
  // deleting, so that while it is held the name keeps naming it.
  kOpenToJudge = 1u << 4,
  // OpenAt only, Windows: shared for reading and writing with other programs, as DOS's
  // compatibility mode was (bh_setup's file services). Nothing on POSIX.
  kOpenShared = 1u << 5,
};

struct OpenResult {
  SysFile file;
  SysFailure failure;
};

// `flags` from OpenFlags. A new file gets read and write for everybody, less the umask.
OpenResult OpenPath(const std::string& path, unsigned flags);
// Creates a file of its own beside `target` (its name ends up in `temp_path`) as
// CreateTempAt does in the target's folder.
OpenResult CreateTempBeside(const std::string& target, std::string& temp_path);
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
SysFailure Rename(const std::string& from, const std::string& to);
SysFailure Remove(const std::string& path);

enum class FileKind : std::uint8_t { kFile, kFolder, kLink, kOther };

// A moment as POSIX counts it: seconds and nanoseconds since 1970.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};

struct FileInfo {
  FileKind kind = FileKind::kOther;
  std::uint32_t permissions = 0;  // POSIX permission bits (07777)
  // POSIX: the user and group numbers. Windows has none: owner is 0 for a link of the
  // administrators or the system, 1 for this user's (and for anything not a link), 2 for
  // anybody else's; group is 0.
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t size = 0;  // in bytes
  std::uint32_t links = 1;  // names the file has (hard links); 1 where the system does not say
  // Which file it is: two names of one file give the same pair; 0 and 0 where the system
  // does not say (a Windows name looked at without opening it).
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  FileTime accessed;
  FileTime modified;
};

inline bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

struct InfoResult {
  FileInfo info;
  SysFailure failure;
};

InfoResult PathInfo(const std::string& path);  // follows links: never kLink
InfoResult LinkInfo(const std::string& path);  // the name itself
// Of an open file, or of a link opened itself (kOpenToJudge): then kind is kLink and owner
// its owner (on Windows as FileInfo says).
InfoResult OpenFileInfo(SysFile file);
// A link (OpenFileInfo of the link opened itself) the file services may follow: one owned by
// the user running the program or by the system's administrator (root). Another user's link
// could lead a save onto any file this user may write.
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
// Whether this process can give a new file of its own the owner and group of `old`, so that
// a file replaced by a new one keeps who may read it: root can; any other user only for a
// file that is his own and has one of his groups. Windows: always (a new file takes the
// security of its folder; there is no owner or group to give).
bool MayCopyOwner(const FileInfo& old);
// Gives `file`, this process's new file, the owner and group of `from` as far as
// MayCopyOwner allows (root both, another user the group), where they differ.
SysFailure CopyOwner(SysFile file, const FileInfo& from);
SysFailure SetPermissions(SysFile file, std::uint32_t permissions);
// The permission bits a new data file gets: 0644 less the umask.
std::uint32_t NewFilePermissions();

// ---- Users and groups, for who may read a saved file ---------------------------------------
// POSIX user and group numbers. Windows has none: ThisUser() is FileInfo's owner of this
// user's files, every file and folder is this user's, and every user may read it.
std::uint32_t ThisUser();
// The group a new file of this user gets where its folder gives none (not set-gid).
std::uint32_t ThisUsersGroup();
bool InThisUsersGroups(std::uint32_t group);
// Whether `user` may read a file of that owner, group and permission bits: root may; the
// owner by the owner's bits, a member of the group (the system's user and group database)
// by the group's, anybody else by the others'.
bool UserMayRead(std::uint32_t user, const FileInfo& file);
// The user's name for a message (/etc/passwd), or the number.
std::string UserName(std::uint32_t user);

struct FolderList {
  void* native = nullptr;
  const void* entry = nullptr;  // the entry given last, for KindOfEntry
};

struct FolderListResult {
  FolderList list;
  SysFailure failure;
};

// The one folder lister: of a folder by its path, or of a folder opened (ListOpenFolder).
FolderListResult OpenFolderList(const std::string& path);
// The next name in the folder ("." and ".." included), valid until the next call; false at
// the end or when the folder cannot be read further.
bool NextFolderEntry(FolderList& list, std::string_view& name);
// The same, telling why it stopped: `failure` is set when the folder could not be read to
// its end, and stays empty at the end.
bool NextFolderEntry(FolderList& list, std::string_view& name, SysFailure& failure);
// The kind of the entry NextFolderEntry gave last, never following a link; the system is
// asked only when the listing does not say. Windows: a symbolic link or junction is kLink,
// any other reparse point (a cloud placeholder, a deduplicated file) kOther.
FileKind KindOfEntry(const FolderList& list);
void CloseFolderList(FolderList& list);

// ---- Work inside an opened folder ----------------------------------------------------------
// A folder is opened once and every name below is one leaf in it, never a path, and never
// followed when it is a link: what a program decides on is what it opened (OpenFileInfo of
// the open file), not a name it looked at before.
// POSIX: the folder's descriptor and the *at calls. Windows: the folder's handle; as the
// documented calls take no folder handle, names are joined to the path the folder was opened
// by (none for the current folder). A folder opened by OpenFolderAt does not share deleting,
// so while it is held it cannot be renamed or removed and its path keeps naming it.

struct SysFolder {
  std::intptr_t native = -1;
};

inline bool IsOpen(SysFolder folder) { return folder.native != -1; }

struct FolderResult {
  SysFolder folder;
  SysFailure failure;
};

FolderResult OpenCurrentFolder();
// The folder `leaf` in `folder`; a link there fails (kLinkLoop on POSIX, kNotFolder where
// the system says so), a file fails with kNotFolder.
FolderResult OpenFolderAt(SysFolder folder, const std::string& leaf);
// A folder by its path, links on the way followed: a folder bh_setup's name walk found.
FolderResult OpenFolderPath(const std::string& path);
void CloseFolder(SysFolder folder);
// Lists an opened folder: the folder itself, whatever its path now names.
FolderListResult ListOpenFolder(SysFolder folder);
// The opened folder's own facts (owner, group, permission bits with set-gid).
InfoResult OpenFolderInfo(SysFolder folder);
// Where the opened folder is now, for a message ("/srv/bbs/brimvale"); empty when the
// system does not say.
std::string PathOfFolder(SysFolder folder);
// Whether this process may make files in the opened folder.
SysFailure CheckFolderWritable(SysFolder folder);

// Where a link leads: the folder named by its text, opened (links on the way followed), and
// the text's last part, which is to be judged in turn (it may be another link).
struct LinkTarget {
  SysFolder folder;
  std::string leaf;
  SysFailure failure;  // kNotFound: the link leads nowhere
};
// `link` is the link `leaf` of `folder`, opened itself (kOpenToJudge) and judged: what it
// leads to is decided on that opened link, never on a second look at the name. POSIX reads
// the opened link's text. Windows: the held link keeps its name from being changed while the
// name is followed, and gives the file the whole chain leads to.
LinkTarget FollowLink(SysFolder folder, const std::string& leaf, SysFile link);

// A temporary file in `folder` for a save of `leaf`, named ".LEAF.brimvale-XXXXXXXX.tmp"
// (its name in `temp_leaf`), a name no sysop gives a file; readable and writable by its owner
// only and held until it is closed, so that RemoveStaleTempsAt leaves it alone. POSIX: an
// exclusive flock. Windows: its handle, which shares everything (it can be renamed while
// open), while the clean-up opens sharing nothing.
OpenResult CreateTempAt(SysFolder folder, const std::string& leaf, std::string& temp_leaf);
// Whether `name` is a temporary file name CreateTempAt gives for `leaf`.
bool IsTempNameFor(std::string_view name, std::string_view leaf);
// Removes the temporary files of `leaf` in `folder` that no running program holds (left by a
// killed save): names of exactly CreateTempAt's shape, each opened without following a link
// and judged on what was opened (this user's plain file with one name, its hold free), and
// removed only while its name still names it (RemoveOpened). Failures are ignored; a file
// that stays does no harm.
void RemoveStaleTempsAt(SysFolder folder, const std::string& leaf);

// `leaf` in `folder`, `flags` from OpenFlags. The leaf is never followed when it is a link:
// POSIX fails with kLinkLoop; Windows opens the link itself, which OpenFileInfo tells as
// kLink. An existing file never makes the open wait (a FIFO). kOpenCreateNew fails with
// kExists when the name is taken, by a link too, and makes the file with `permissions`
// (less the umask). Windows: a file opened to read shares reading only; a new file shares
// nothing.
OpenResult OpenAt(SysFolder folder, const std::string& leaf, unsigned flags, std::uint32_t permissions = 0600);
// A hard link `to` of the file `from`, both in `folder`; never through a link.
SysFailure LinkAt(SysFolder folder, const std::string& from, const std::string& to);
// Renames `from` to `to` in `folder`, replacing `to` (a link there is replaced, never
// followed). Windows: written through to the disk when it returns, which is what POSIX gets
// from SyncOpenFolder; a `to` another program holds open is a sharing violation, not the
// access denied Windows says.
SysFailure RenameAt(SysFolder folder, const std::string& from, const std::string& to);
SysFailure RemoveAt(SysFolder folder, const std::string& leaf);
// Removes `leaf` from `folder` only while it names `file` (opened there with kOpenToRemove):
// a name given to another file meanwhile is left alone (kNotFound). Windows removes the
// file through its handle; POSIX compares the name's file with the open one just before
// unlinkat, so only somebody who may remove names in the folder anyway could slip another
// file in between.
SysFailure RemoveOpened(SysFolder folder, const std::string& leaf, SysFile file);
// Takes the lock of an opened folder among the programs that ask for it (two trophix runs
// in one folder), waiting up to `wait_milliseconds` for another holder to let go: kWouldBlock
// when it still holds it then. The lock lasts until CloseFolder or the end of the program,
// however it ends; it is no file of the folder's and takes nothing from the game's files.
// POSIX: flock on the folder's descriptor. Windows: a mutex named after the folder's volume
// and file number (a folder handle cannot be locked without keeping others out of it).
SysFailure LockFolder(SysFolder folder, int wait_milliseconds);
// Flushes the folder's entries (renames in it) to the disk; a file system that cannot flush
// a folder is no failure. Windows: nothing to do (RenameAt wrote through).
SysFailure SyncOpenFolder(SysFolder folder);
// Takes an advisory lock on the open file without waiting: kWouldBlock while another program
// holds it. The lock goes with the last handle on the file, however its program ends; the
// file's bytes stay readable by all.
SysFailure TryLock(SysFile file);
// The file system or its settings refuse the hard link of LinkAt (no hard links on the
// file system, too many links, a file the system lets this user read but not link): a
// copy may stand in for it. Not a full disk, a taken name or a missing file.
bool LinkRefused(const SysFailure& failure);

// Gives `file` the user and group `owner`, `group` (FileInfo's numbers), even when they are
// the file's already: the system says whether this user may. Windows has no owner to give
// (a new file takes its folder's security): nothing.
SysFailure SetOwner(SysFile file, std::uint32_t owner, std::uint32_t group);
SysFailure SetTimes(SysFile file, const FileTime& accessed, const FileTime& modified);

// Why SetOwner could not give a file `wanted`'s owner and group, for a message that says
// what to do. Only a refusal by permission is explained; Windows never refuses.
struct OwnerRefusal {
  enum class Why : std::uint8_t {
    kUnknown,       // not a refusal by permission, or the system does not say
    kOtherUser,     // the file belongs to another user
    kForeignGroup,  // the user owns it, but its group is not one of the user's groups
  } why = Why::kUnknown;
  std::string name;  // that user's or that group's name; its number when it has none
};
OwnerRefusal ExplainOwnerRefusal(const SysFailure& failure, const FileInfo& wanted);
// Whether `file` belongs to the user running the program (Windows: the user, or the default
// owner of the user's new files); and whether two files have the same owner. False when the
// system cannot tell.
bool OwnedByThisUser(SysFile file);
bool SameOwner(SysFile a, SysFile b);

long ProcessId();
// The name of the user the program runs as (its number where the system has no name).
std::string ThisUserName();

// ---- Standard streams as files -------------------------------------------------------------
// The standard stream `fd` (1 output, 2 error) to write bytes to with WriteAll, exactly as
// given (never a C runtime's text mode); not open when the program has none.
SysFile StandardFile(int fd);
// Standard output is a terminal that takes control sequences (the screen may be cleared).
// Windows: a console window, switched to take them (Windows 10 and later) and switched back
// when the program ends.
bool StandardOutputIsTerminal();
// FailureText's words (UTF-8) in the bytes a console program writes: on Windows the OEM code
// page DOS text was written in; elsewhere as they are.
std::string ConsoleText(const std::string& utf8);

// While a file operation runs, a write past the process's file size limit fails with
// kFileTooLarge instead of ending the program (SIGXFSZ on POSIX); after the matching
// EndFileOperation the program's own handling is back. Pairs may nest.
void BeginFileOperation();
void EndFileOperation();

}  // namespace platform
