// The game folder's two files as bytes, through the file services (DOS names, drive map,
// links judged as everywhere in bh_setup), and their crash-safe writing.
#pragma once

#include <string>
#include <string_view>

#include "services/files.h"

namespace script {

// A configuration is a few hundred bytes; a node table 11,500.
inline constexpr std::size_t kConfigLimit = 64 * 1024;
inline constexpr std::size_t kTableLimit = 1024 * 1024;

enum class FileState {
  kPresent,
  kMissing,      // not there, in a folder that is (FileError 53)
  kUnreachable,  // its folder cannot be searched (missing, no permission, a drive not mapped)
  kUnreadable,   // there, but it cannot be opened or read
  kTooLarge,     // more bytes than such a file can have
};

struct GameFile {
  FileState state = FileState::kMissing;
  std::string bytes;
  int error = 0;       // the file services' number of the failure
  std::string reason;  // and its reason
};

GameFile ReadGameFile(services::FileServices& files, const std::string& name, std::size_t limit);

// The node table's name for setting 11's stored folder: "NODES\DOORINFO.DAT".
std::string TableName(std::string_view folder);
// The folder as a sysop reads it in a message: "NODES\", or "the game's folder".
std::string FolderText(std::string_view folder);

}  // namespace script
