// Drive letters on Windows are the system's own.
#include "services/drive_map.h"

namespace services {

platform::PathResult DriveFolder(char letter) {
  platform::PathResult r;
  r.path = std::string(1, letter) + ":/";
  return r;
}

}  // namespace services
