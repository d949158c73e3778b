// File services: every file the setup program touches goes through these handle-based
// operations on the run's FileServices. None of them stops the program: each one sets
// FileError to 0 when it starts and to an error number when it fails (53: file not found,
// 76: folder not found, ...); callers look at it with LastFailed and LastErrorNumber.
//
// Names are written the DOS way: "\" separates folders and each folder and file name is
// matched regardless of letter case against what is on disk.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"

namespace services {

using FileHandle = std::int16_t;

// The longest name the file services take, folders included: the DOS form's 78 characters.
inline constexpr std::size_t kMaxNameLength = 78;

// One open file behind a handle.
struct OpenSlot {
  platform::SysFile file;
  std::string name;  // as the caller wrote it, for failure texts
};

// The file services' state for one run: the open files, FileError with the reason of the
// last failure, and what the sysop should hear at the end although nothing failed. A new
// one has no file open and no failure; it closes what is still open when it goes.
struct FileServices {
  static constexpr int kFirstHandle = 5;  // 0 to 4 are the process's standard devices
  static constexpr int kHandleSlots = 64;

  std::array<OpenSlot, kHandleSlots> slots;
  std::uint16_t error = 0;    // FileError
  std::string failure_text;   // "BRIMVALE.CFG: No space left on device"
  std::size_t reason_at = 0;  // where the reason starts in failure_text
  std::vector<std::string> warnings;

  FileServices() = default;
  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;
  ~FileServices();
};

// -1 when at least one file (not a folder) matches; the name may hold ? and *.
int FileExists(FileServices& files, std::string_view name);
// Opens an existing file for reading and writing; handle -1 on failure. A name that is a
// link opens only when the link belongs to the user running the program or to root
// (another user's link: 75). Nothing waits: reading a pipe or terminal fails instead.
void OpenFile(FileServices& files, std::string_view name, FileHandle& handle);
// The same for reading only, for a file the program never writes: a read-only file,
// another user's readable file or a link to a shared copy opens. Only a regular file opens.
void OpenFileReadOnly(FileServices& files, std::string_view name, FileHandle& handle);
// The existing file (not a folder) `name` as it is spelled on disk ("nodes/doorinfo.dat" for
// "NODES\DOORINFO.DAT"), a name the operations take again without searching any folder;
// empty when there is none (FileError 53, or 76 for a missing folder).
std::string FindFile(FileServices& files, std::string_view name);
// Creates the file, or cuts an existing one to length zero, and closes it.
void CreateEmptyFile(FileServices& files, std::string_view name);
void CloseFile(FileServices& files, FileHandle handle);
// One line through `scratch`, whose length is the capacity (the program passes 80 blanks).
std::string ReadLine(FileServices& files, FileHandle handle, std::string& scratch);
// Exactly text.size() bytes into text.
void ReadBytes(FileServices& files, FileHandle handle, std::string& text);
// `count` bytes (1 to 4), little-endian, into value; any other count fails with 83.
void ReadValue(FileServices& files, FileHandle handle, std::uint32_t& value, int count);
// Record `number` (1-based) of `length` bytes, at offset (number - 1) * length taken modulo
// 2^32. A length of 0 or less, or longer than `record`, fails with 83 and moves nothing.
void ReadRecord(FileServices& files, FileHandle handle, std::span<std::uint8_t> record, std::int32_t number, int length);
void WriteText(FileServices& files, FileHandle handle, std::string_view text);
void WriteRecord(FileServices& files, FileHandle handle, std::span<const std::uint8_t> record, std::int32_t number, int length);
void SeekFile(FileServices& files, FileHandle handle, std::int32_t position);
// The file's length in bytes (positions are 32-bit: a longer file gives 4 GiB - 1).
std::uint32_t FileLength(FileServices& files, FileHandle handle);
// Cuts the file to `length` bytes (or makes it that long).
void TruncateFile(FileServices& files, FileHandle handle, std::uint32_t length);

// Replaces the whole file `name` with `content` so that it is never lost or half-written:
// a temporary file beside it is written, flushed and renamed over it (an existing file's
// permission bits are kept), and temporary files a killed save left for this name go. An
// existing file in a folder that refuses new files is written in place instead (in one
// write, flushed and cut to length; the old bytes are put back when that fails). On
// failure the old file is there as it was, the temporary file is gone and FileError holds
// the number. When only the flush of the folder after the rename fails, the new file is in
// place and that is no failure: a line goes to FileWarnings.
void ReplaceFile(FileServices& files, std::string_view name, std::string_view content);
// Looks, without writing anything, whether ReplaceFile of `name` would be refused for lack
// of rights or of a writable file system; FileError tells (0: it would be let through).
void CheckReplaceable(FileServices& files, std::string_view name);

// False when the file open as `handle` was deleted, or `name` now names another file (it
// was replaced while open); true also when the system cannot tell.
bool StillNamedBy(FileServices& files, FileHandle handle, std::string_view name);

int LastFailed(const FileServices& files);       // -1 when FileError is not 0
int LastErrorNumber(const FileServices& files);  // FileError
// The file and the system's reason of the last failure, for a message ("BRIMVALE.CFG: No
// space left on device"); empty after a success.
std::string LastFailureText(const FileServices& files);
// The reason alone ("No space left on device").
std::string LastFailureReason(const FileServices& files);

// What the sysop should know although the operation succeeded (files.warnings, one line
// each, in order) go to standard error when the run ends ("bh_setup: warning: ...", after
// the terminal is given back): main calls this.
void WriteFileWarnings(FileServices& files);

}  // namespace services
