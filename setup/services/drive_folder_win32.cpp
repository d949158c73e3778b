// Drive letters on Windows are the system's own: no map.
#include "services/drive_map.h"

namespace services {

std::string UserDriveMapFile() { return {}; }
std::string SystemDriveMapFile() { return {}; }

platform::PathResult DriveFolder(char letter) {
  platform::PathResult r;
  r.path = std::string(1, letter) + ":/";
  return r;
}

}  // namespace services
