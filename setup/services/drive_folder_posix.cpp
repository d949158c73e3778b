// Drive letters on POSIX systems: where the sysop's map says, read at each use.
#include <cstdlib>

#include "services/drive_map.h"

namespace services {

platform::PathResult DriveFolder(char letter) {
  platform::PathResult r;
  const char* map = std::getenv(kDriveMapVariable);
  std::optional<std::string> folder = FolderOfDrive(map ? map : "", letter);
  if (folder)
    r.path = std::move(*folder);
  else
    r.failure = platform::FailureOf(platform::SysError::kNotFolder);
  return r;
}

}  // namespace services
