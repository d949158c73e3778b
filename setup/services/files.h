// File services: every file the setup program touches goes through these handle-based
// operations. None of them stops the program: each one sets FileError to 0 when it starts
// and to an error number when it fails (53: file not found, 76: folder not found, ...);
// callers look at it with LastFailed and LastErrorNumber.
//
// Names are written the original platform's way: "\" separates folders and each folder
// and file name is matched regardless of letter case against what is on disk.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace services {

using FileHandle = std::int16_t;

// -1 when at least one file (not a folder) matches; the name may hold ? and *.
int FileExists(std::string_view name);
// Opens an existing file for reading and writing; handle -1 on failure.
void OpenFile(std::string_view name, FileHandle& handle);
// Opens an existing regular file for reading only, for a file the program never writes (a
// read-only or another user's readable file opens); handle -1 on failure.
void OpenFileForReading(std::string_view name, FileHandle& handle);
// The existing file (not a folder) `name` as it is spelled on disk ("nodes/doorinfo.dat" for
// "NODES\DOORINFO.DAT"), a name the operations take again without searching any folder;
// empty when there is none (FileError 53, or 76 for a missing folder).
std::string FindFile(std::string_view name);
// Creates the file, or cuts an existing one to length zero, and closes it.
void CreateEmptyFile(std::string_view name);
void CloseFile(FileHandle handle);
// One line through `scratch`, whose length is the capacity (the program passes 80 blanks).
std::string ReadLine(FileHandle handle, std::string& scratch);
// Exactly text.size() bytes into text.
void ReadBytes(FileHandle handle, std::string& text);
// `count` bytes (1 to 4), little-endian, into value; any other count fails with 83.
void ReadValue(FileHandle handle, std::uint32_t& value, int count);
// Record `number` (1-based) of `length` bytes, at offset (number - 1) * length taken modulo
// 2^32. A length of 0 or less, or longer than `record`, fails with 83 and moves nothing.
void ReadRecord(FileHandle handle, std::span<std::uint8_t> record, std::int32_t number, int length);
void WriteText(FileHandle handle, std::string_view text);
void WriteRecord(FileHandle handle, std::span<const std::uint8_t> record, std::int32_t number, int length);
void SeekFile(FileHandle handle, std::int32_t position);

// Replaces the whole file `name` with `content` so that it is never lost or half-written:
// a temporary file beside it is written, flushed and renamed over it (an existing file's
// permission bits are kept). On failure the old file is untouched, the temporary file is
// gone and FileError holds the number.
void ReplaceFile(std::string_view name, std::string_view content);

int LastFailed();       // -1 when FileError is not 0
int LastErrorNumber();  // FileError
// The file and the system's reason of the last failure, for a message ("BRIMVALE.CFG: No
// space left on device"); empty after a success.
std::string LastFailureText();

// Resets FileError and closes every open handle (a new program run, for tests).
void ResetFileServices();

}  // namespace services
