// BRIMVALE.CFG: the fourteen settings of Brimvale Hoard, one setting a line.
#pragma once

#include <array>
#include <string>

namespace config {

// Settings 1 to 14. While the program runs a setting may carry trailing blanks (the field
// loop fills it to its field's width); saving removes them.
struct DoorConfig {
  std::array<std::string, 14> settings;
  std::string& operator[](int n) { return settings[static_cast<std::size_t>(n - 1)]; }
  const std::string& operator[](int n) const { return settings[static_cast<std::size_t>(n - 1)]; }
};

// The one configuration of the run, read and changed by the field loop, the pickers,
// the folder check and the node table editor.
DoorConfig& Config();

std::string ConfigFileName();

// Fills `cfg` from the file; false when there is no file (cfg is then left as it was).
bool LoadConfig(DoorConfig& cfg);
// Writes the file; on failure the old file stays as it was and the program ends.
void SaveConfig(DoorConfig& cfg);

}  // namespace config
