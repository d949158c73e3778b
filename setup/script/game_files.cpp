/*
 * Reads one game file whole through the file services, sorts the outcome into a FileState with the
 * services' error number and reason, and builds the node table's name and a folder's text for
 * messages.
 */
#include "script/game_files.h"

#include "nodes/node_table.h"

namespace script {

GameFile ReadGameFile(services::FileServices& files, const std::string& name, std::size_t limit) {
  GameFile file;
  auto failed = [&](FileState state) {
    file.state = state;
    file.error = services::LastErrorNumber(files);
    file.reason = services::LastFailureReason(files);
    return file;
  };
  // Existence is checked first so that a missing file can be told apart from a folder that cannot
  // be searched: error 0 or 53 counts as missing, and any other error as unreachable.
  if (!services::FileExists(files, name)) {
    const int error = services::LastErrorNumber(files);
    if (error == 0 || error == 53) {
      file.state = FileState::kMissing;
      return file;
    }
    return failed(FileState::kUnreachable);
  }
  services::FileHandle handle = -1;
  services::OpenFileReadOnly(files, name, handle);
  if (services::LastFailed(files)) return failed(FileState::kUnreadable);
  const std::uint32_t length = services::FileLength(files, handle);
  if (services::LastFailed(files)) {
    // The lambda's return value is dropped here; it only fills in the fields, so the handle can be
    // closed before returning. Every failure after the open closes the handle.
    failed(FileState::kUnreadable);
    services::CloseFile(files, handle);
    return file;
  }
  if (length > limit) {
    services::CloseFile(files, handle);
    file.state = FileState::kTooLarge;
    // The reason holds the size, e.g. "70000 bytes", which callers put after "has".
    file.reason = std::to_string(length) + " bytes";
    return file;
  }
  file.bytes.assign(length, '\0');
  // An empty file is not read, so it ends up present with no bytes.
  if (length > 0) services::ReadBytes(files, handle, file.bytes);
  if (services::LastFailed(files)) {
    failed(FileState::kUnreadable);
    services::CloseFile(files, handle);
    return file;
  }
  services::CloseFile(files, handle);
  file.state = FileState::kPresent;
  return file;
}

std::string TableName(std::string_view folder) { return std::string(folder) + std::string(nodes::kNodeFileName); }

std::string FolderText(std::string_view folder) {
  return folder.empty() ? std::string("the game's folder") : std::string(folder);
}

}  // namespace script
