// The system calls of trophix's file work: the scan of the current folder and the replace of
// the champion file, and the writing of standard output. system_files_posix.cpp and
// system_files_win32.cpp implement it; nothing else knows the system.
//
// Every call returns 0 or the system's own error number (errno on POSIX, GetLastError() on
// Windows), which is what UpdateResult carries and ErrorText turns into the reason shown to
// the sysop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace system_files {

// An open file or folder: a descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;

// What the replace keeps of the old champion file.
struct FileFacts {
  bool regular = false;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;  // permission bits (07777)
  std::int64_t access_seconds = 0;
  std::int64_t access_nanoseconds = 0;
  std::int64_t modify_seconds = 0;
  std::int64_t modify_nanoseconds = 0;
};

// The current folder, as the base of the names below.
int OpenCurrentFolder(Handle* folder);
// An existing file, never through a symlink and never waiting on a device.
int OpenToRead(Handle folder, const char* name, Handle* file);
// A new file only the owner may use; fails (IsNameTaken) when the name exists, symlink or not.
int CreateNew(Handle folder, const char* name, Handle* file);
int ReadFacts(Handle file, FileFacts* facts);
// Reads `size` bytes; fewer only at the end of the file.
int ReadFull(Handle file, std::uint8_t* buffer, std::size_t size, std::size_t* got);
// Writes all `size` bytes; a system that takes no more counts as a full disk.
int WriteFull(Handle file, const std::uint8_t* data, std::size_t size);
// Gives `file` the owner and mode (and with `times` the access and change times) of `old`.
int TakeOver(Handle file, const FileFacts& old, bool times);
int Sync(Handle file);
int Close(Handle file);
// Names below are in `folder`.
int Link(Handle folder, const char* from, const char* to);
int Rename(Handle folder, const char* from, const char* to);
int Remove(Handle folder, const char* name);

long ProcessId();

// Standard output is a terminal that takes control sequences: the screen is cleared first.
bool OutputIsTerminal();
// Writes all `size` bytes, exactly as given, to standard output (fd 1) or error (fd 2).
int WriteStandard(int fd, const char* data, std::size_t size);

// The error numbers trophix decides on or reports itself.
bool IsNameTaken(int error);
// The file system or its settings do not allow the hard link: a copy will do.
bool IsLinkRefused(int error);
int NameTakenError();
int NotRegularFileError();
const char* ErrorText(int error);

// Why TakeOver could not give a file `facts`' owner and group, for a message that says what
// to do. `error` is what TakeOver returned; only a refusal by permission is explained.
struct OwnerRefusal {
  enum class Why : std::uint8_t {
    Unknown,       // not a refusal by permission, or the system does not say
    OtherUser,     // the file belongs to another user
    ForeignGroup,  // the user owns it, but its group is not one of the user's groups
  } why = Why::Unknown;
  std::string name;  // that user's or that group's name; its number when it has none
};
OwnerRefusal ExplainOwnerRefusal(int error, const FileFacts& facts);

// The kind of a folder entry, not following a symlink.
enum class EntryKind : std::uint8_t {
  File,    // a regular file
  Folder,
  Other,   // anything else, or a kind the file system cannot tell
};

struct FolderReader {
  void* folder = nullptr;
  const void* entry = nullptr;  // the entry NextEntry gave last
};

int OpenFolderReader(const char* path, FolderReader* reader);
// The next entry's name, valid until the next call. False at the end (error 0) or when the
// folder cannot be read (error set).
bool NextEntry(FolderReader* reader, std::string_view* name, int* error);
// The kind of the entry NextEntry gave last; asks the file system only when the listing
// does not say.
EntryKind KindOfEntry(const FolderReader& reader);
void CloseFolderReader(FolderReader* reader);

}  // namespace system_files
