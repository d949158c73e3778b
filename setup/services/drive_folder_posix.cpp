// Drive letters on POSIX systems: where the sysop's map says, read at each use, so that a map
// changed while the program runs counts at once.
#include <cstdlib>

#include "services/drive_map.h"

#ifndef BRIMVALE_SYSCONF_DIR
#define BRIMVALE_SYSCONF_DIR "/etc"
#endif

namespace services {
namespace {

// A map file is a few lines; anything past this is not read.
constexpr std::size_t kMapFileLimit = 64 * 1024;

// The file's text, empty when it cannot be read (a missing file is no map).
std::string MapFileText(const std::string& path) {
  if (path.empty()) return {};
  platform::OpenResult opened = platform::OpenPath(path, platform::kOpenRead);
  if (platform::Failed(opened.failure)) return {};
  std::string text(kMapFileLimit, '\0');
  platform::CountResult got = platform::ReadAll(opened.file, text.data(), text.size());
  platform::Close(opened.file);
  text.resize(platform::Failed(got.failure) ? 0 : got.count);
  return text;
}

std::optional<std::string> MappedFolder(char letter) {
  if (const char* map = std::getenv(kDriveMapVariable)) return FolderOfDrive(map, letter);
  for (const std::string& file : {UserDriveMapFile(), SystemDriveMapFile()})
    if (std::optional<std::string> folder = FolderOfDriveInLines(MapFileText(file), letter)) return folder;
  return std::nullopt;
}

}  // namespace

std::string UserDriveMapFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return std::string(config) + "/brimvale-tools/drives";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.config/brimvale-tools/drives";
  return {};
}

std::string SystemDriveMapFile() { return BRIMVALE_SYSCONF_DIR "/brimvale-tools/drives"; }

platform::PathResult DriveFolder(char letter) {
  platform::PathResult r;
  if (std::optional<std::string> folder = MappedFolder(letter))
    r.path = std::move(*folder);
  else
    r.failure = platform::FailureOf(platform::SysError::kInvalidDrive);
  return r;
}

}  // namespace services
