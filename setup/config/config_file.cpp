#include "config/config_file.h"

namespace config {

DoorConfig& Config() {
  static DoorConfig config;
  return config;
}

}  // namespace config
